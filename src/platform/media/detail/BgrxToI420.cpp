#include "platform/media/detail/BgrxToI420.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pal::media_detail {
namespace {

// BT.709 weights scaled to limited range (219/255 for luma, 224/255 for chroma), in 1/32768ths. Each
// chroma row sums to 0, so grey stays neutral; the luma row sums to 219 × 32768 / 255.
constexpr int lumaShift = 15;
constexpr int yR = 5983, yG = 20127, yB = 2032;
constexpr int cbR = -3298, cbG = -11094, cbB = 14392;
constexpr int crR = 14392, crG = -13072, crB = -1320;
// Chroma is weighed over the sum of four pixels: two more bits of shift.
constexpr int chromaShift = lumaShift + 2;
constexpr int lumaBias = (16 << lumaShift) + (1 << (lumaShift - 1));
constexpr int chromaBias = (128 << chromaShift) + (1 << (chromaShift - 1));

inline std::uint8_t lumaOf(const std::uint8_t* p)
{
    return std::uint8_t((yB * p[0] + yG * p[1] + yR * p[2] + lumaBias) >> lumaShift);
}

// The luma of pixels [from, width) of rows y and y + 1 and the chroma of their 2×2 blocks.
void convertColumns(const std::uint8_t* top, const std::uint8_t* bottom, int from, int width, std::uint8_t* lumaTop,
                    std::uint8_t* lumaBottom, std::uint8_t* blue, std::uint8_t* red)
{
    for (int x = from; x < width; x += 2) {
        const std::uint8_t* a = top + 4 * x;
        const std::uint8_t* b = bottom + 4 * x;
        lumaTop[x] = lumaOf(a);
        lumaTop[x + 1] = lumaOf(a + 4);
        lumaBottom[x] = lumaOf(b);
        lumaBottom[x + 1] = lumaOf(b + 4);
        const int sumB = a[0] + a[4] + b[0] + b[4];
        const int sumG = a[1] + a[5] + b[1] + b[5];
        const int sumR = a[2] + a[6] + b[2] + b[6];
        blue[x / 2] = std::uint8_t((cbB * sumB + cbG * sumG + cbR * sumR + chromaBias) >> chromaShift);
        red[x / 2] = std::uint8_t((crB * sumB + crG * sumG + crR * sumR + chromaBias) >> chromaShift);
    }
}

#if defined(__SSE2__)

// [a0 + a1, a2 + a3, b0 + b1, b2 + b3] of two vectors of four 32-bit sums.
inline __m128i pairSums(__m128i a, __m128i b)
{
    const __m128 fa = _mm_castsi128_ps(a);
    const __m128 fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

// The luma of four pixels as 32-bit values.
inline __m128i lumaFour(__m128i pixels, __m128i weights, __m128i bias)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(pixels, zero), weights);
    const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(pixels, zero), weights);
    return _mm_srai_epi32(_mm_add_epi32(pairSums(lo, hi), bias), lumaShift);
}

// Sixteen luma bytes of a row.
inline __m128i lumaSixteen(const __m128i* pixels, __m128i weights, __m128i bias)
{
    const __m128i first = _mm_packs_epi32(lumaFour(pixels[0], weights, bias), lumaFour(pixels[1], weights, bias));
    const __m128i second = _mm_packs_epi32(lumaFour(pixels[2], weights, bias), lumaFour(pixels[3], weights, bias));
    return _mm_packus_epi16(first, second);
}

// The channel sums of the two 2×2 blocks in four pixels of two rows: [B G R X] of each block.
inline __m128i blockSums(__m128i top, __m128i bottom)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
    const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
    return _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
}

// Eight chroma bytes (in the low half) from the block sums of sixteen pixels of two rows.
inline __m128i chromaEight(const __m128i* sums, __m128i weights, __m128i bias)
{
    const auto four = [&](__m128i a, __m128i b) {
        const __m128i total = pairSums(_mm_madd_epi16(a, weights), _mm_madd_epi16(b, weights));
        return _mm_srai_epi32(_mm_add_epi32(total, bias), chromaShift);
    };
    const __m128i words = _mm_packs_epi32(four(sums[0], sums[1]), four(sums[2], sums[3]));
    return _mm_packus_epi16(words, words);
}

#endif

} // namespace

void convertBgrxToI420Scalar(const std::uint8_t* pixels, int bytesPerRow, int width, int height, const I420Planes& out)
{
    for (int y = 0; y + 1 < height; y += 2) {
        const std::uint8_t* top = pixels + std::ptrdiff_t(y) * bytesPerRow;
        convertColumns(top, top + bytesPerRow, 0, width, out.luma + std::ptrdiff_t(y) * out.lumaStride,
                       out.luma + std::ptrdiff_t(y + 1) * out.lumaStride, out.blue + std::ptrdiff_t(y / 2) * out.chromaStride,
                       out.red + std::ptrdiff_t(y / 2) * out.chromaStride);
    }
}

void convertBgrxToI420(const std::uint8_t* pixels, int bytesPerRow, int width, int height, const I420Planes& out)
{
#if defined(__SSE2__)
    const __m128i lumaWeights = _mm_setr_epi16(yB, yG, yR, 0, yB, yG, yR, 0);
    const __m128i blueWeights = _mm_setr_epi16(cbB, cbG, cbR, 0, cbB, cbG, cbR, 0);
    const __m128i redWeights = _mm_setr_epi16(crB, crG, crR, 0, crB, crG, crR, 0);
    const __m128i lumaOffset = _mm_set1_epi32(lumaBias);
    const __m128i chromaOffset = _mm_set1_epi32(chromaBias);
    const int vectorWidth = width / 16 * 16;
    for (int y = 0; y + 1 < height; y += 2) {
        const std::uint8_t* top = pixels + std::ptrdiff_t(y) * bytesPerRow;
        const std::uint8_t* bottom = top + bytesPerRow;
        std::uint8_t* lumaTop = out.luma + std::ptrdiff_t(y) * out.lumaStride;
        std::uint8_t* lumaBottom = lumaTop + out.lumaStride;
        std::uint8_t* blue = out.blue + std::ptrdiff_t(y / 2) * out.chromaStride;
        std::uint8_t* red = out.red + std::ptrdiff_t(y / 2) * out.chromaStride;
        for (int x = 0; x < vectorWidth; x += 16) {
            __m128i a[4], b[4], sums[4];
            for (int i = 0; i < 4; ++i) {
                a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * (x + 4 * i)));
                b[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * (x + 4 * i)));
                sums[i] = blockSums(a[i], b[i]);
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaTop + x), lumaSixteen(a, lumaWeights, lumaOffset));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaBottom + x), lumaSixteen(b, lumaWeights, lumaOffset));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(blue + x / 2), chromaEight(sums, blueWeights, chromaOffset));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(red + x / 2), chromaEight(sums, redWeights, chromaOffset));
        }
        convertColumns(top, bottom, vectorWidth, width, lumaTop, lumaBottom, blue, red);
    }
#else
    convertBgrxToI420Scalar(pixels, bytesPerRow, width, height, out);
#endif
}

} // namespace pal::media_detail
