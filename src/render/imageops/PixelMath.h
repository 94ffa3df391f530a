#pragma once
// Float pixels for the filters: a BGRA pixel is four floats in one SIMD register (GCC vector
// extension), a plane sample one float. Internal to imageops.

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace pal::imageops::detail {

using Vec4 = float __attribute__((vector_size(16)));

inline Vec4 loadPixel(const std::uint8_t* p)
{
    return Vec4{float(p[0]), float(p[1]), float(p[2]), float(p[3])};
}

// Rounds to the nearest byte, keeping each colour at or below alpha (premultiplied stays valid).
inline void storePixel(std::uint8_t* p, Vec4 v)
{
    const auto toByte = [](float f) {
        return std::uint8_t(std::clamp(f + 0.5f, 0.0f, 255.0f));
    };
    const std::uint8_t a = toByte(v[3]);
    p[0] = std::min(toByte(v[0]), a);
    p[1] = std::min(toByte(v[1]), a);
    p[2] = std::min(toByte(v[2]), a);
    p[3] = a;
}

inline Vec4 splat(float f) { return Vec4{f, f, f, f}; }

} // namespace pal::imageops::detail
