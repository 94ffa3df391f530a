#pragma once
// Float pixels for the filters: a BGRA pixel is four floats in one SIMD register (GCC vector
// extension), a plane sample one float. Internal to imageops.

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pal::imageops::detail {

using Vec4 = float __attribute__((vector_size(16)));
using Vec4i = int __attribute__((vector_size(16)));

inline Vec4 splat(float f) { return Vec4{f, f, f, f}; }

inline Vec4 loadPixel(const std::uint8_t* p)
{
#if defined(__SSE2__)
    int word;
    std::memcpy(&word, p, 4);
    const __m128i zero = _mm_setzero_si128();
    const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), zero);
    return Vec4(_mm_cvtepi32_ps(wide));
#else
    return Vec4{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
#endif
}

// Rounds to the nearest byte, keeping each colour at or below alpha (premultiplied stays valid;
// rounding is monotonic, so limiting before it is enough).
inline void storePixel(std::uint8_t* p, Vec4 v)
{
    v = v > splat(255.0f) ? splat(255.0f) : v;
#if defined(__clang__)
    const Vec4 alpha = __builtin_shufflevector(v, v, 3, 3, 3, 3);
#else
    const Vec4 alpha = __builtin_shuffle(v, Vec4i{3, 3, 3, 3});
#endif
    v = v > alpha ? alpha : v;
    v = v < splat(0.0f) ? splat(0.0f) : v;
    v += splat(0.5f);
#if defined(__SSE2__)
    const __m128i whole = _mm_cvttps_epi32(__m128(v));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, whole), whole);
    const int word = _mm_cvtsi128_si32(bytes);
    std::memcpy(p, &word, 4);
#else
    const Vec4i whole = __builtin_convertvector(v, Vec4i);
    for (int c = 0; c < 4; ++c)
        p[c] = std::uint8_t(whole[c]);
#endif
}

} // namespace pal::imageops::detail
