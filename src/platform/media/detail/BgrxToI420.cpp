#include "platform/media/detail/BgrxToI420.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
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

// Picture rows y and y + 1 and the output rows they make.
struct Rows {
    const std::uint8_t* top;
    const std::uint8_t* bottom;
    std::uint8_t* lumaTop;
    std::uint8_t* lumaBottom;
    std::uint8_t* blue;
    std::uint8_t* red;
};

Rows rowsAt(const std::uint8_t* pixels, int bytesPerRow, const I420Planes& out, int y)
{
    return {pixels + std::ptrdiff_t(y) * bytesPerRow,
            pixels + std::ptrdiff_t(y + 1) * bytesPerRow,
            out.luma + std::ptrdiff_t(y) * out.lumaStride,
            out.luma + std::ptrdiff_t(y + 1) * out.lumaStride,
            out.blue + std::ptrdiff_t(y / 2) * out.chromaStride,
            out.red + std::ptrdiff_t(y / 2) * out.chromaStride};
}

// The luma of pixels [from, to) of two rows and the chroma of their 2×2 blocks, one block at a time.
void convertColumns(const Rows& rows, int from, int to)
{
    for (int x = from; x < to; x += 2) {
        const std::uint8_t* a = rows.top + 4 * x;
        const std::uint8_t* b = rows.bottom + 4 * x;
        rows.lumaTop[x] = lumaOf(a);
        rows.lumaTop[x + 1] = lumaOf(a + 4);
        rows.lumaBottom[x] = lumaOf(b);
        rows.lumaBottom[x + 1] = lumaOf(b + 4);
        const int sumB = a[0] + a[4] + b[0] + b[4];
        const int sumG = a[1] + a[5] + b[1] + b[5];
        const int sumR = a[2] + a[6] + b[2] + b[6];
        rows.blue[x / 2] = std::uint8_t((cbB * sumB + cbG * sumG + cbR * sumR + chromaBias) >> chromaShift);
        rows.red[x / 2] = std::uint8_t((crB * sumB + crG * sumG + crR * sumR + chromaBias) >> chromaShift);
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

#if defined(__SSE2__)

// Pixels [from, to) of two rows, sixteen at a time; to - from is a multiple of 16.
void convertColumnsNarrow(const Rows& rows, int from, int to)
{
    const __m128i lumaWeights = _mm_setr_epi16(yB, yG, yR, 0, yB, yG, yR, 0);
    const __m128i blueWeights = _mm_setr_epi16(cbB, cbG, cbR, 0, cbB, cbG, cbR, 0);
    const __m128i redWeights = _mm_setr_epi16(crB, crG, crR, 0, crB, crG, crR, 0);
    const __m128i lumaOffset = _mm_set1_epi32(lumaBias);
    const __m128i chromaOffset = _mm_set1_epi32(chromaBias);
    for (int x = from; x < to; x += 16) {
        __m128i a[4], b[4], sums[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.top + 4 * (x + 4 * i)));
            b[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows.bottom + 4 * (x + 4 * i)));
            sums[i] = blockSums(a[i], b[i]);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.lumaTop + x), lumaSixteen(a, lumaWeights, lumaOffset));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.lumaBottom + x), lumaSixteen(b, lumaWeights, lumaOffset));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.blue + x / 2), chromaEight(sums, blueWeights, chromaOffset));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(rows.red + x / 2), chromaEight(sums, redWeights, chromaOffset));
    }
}

#endif

#if defined(__x86_64__)

bool processorHasAvx2()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

#define PAL_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

// The 256-bit forms of the helpers above do the same arithmetic in each 128-bit half, so a half holds
// what the narrow helper gives for the pixels loaded into it; the results are put in order at the end.

PAL_WIDE_INLINE __m256i pairSumsWide(__m256i a, __m256i b)
{
    const __m256 fa = _mm256_castsi256_ps(a);
    const __m256 fb = _mm256_castsi256_ps(b);
    const __m256i even = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m256i odd = _mm256_castps_si256(_mm256_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm256_add_epi32(even, odd);
}

// The luma of eight pixels (four in each half) as 32-bit values, in the order they were loaded.
PAL_WIDE_INLINE __m256i lumaEight(__m256i pixels, __m256i weights, __m256i bias)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), weights);
    const __m256i hi = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), weights);
    return _mm256_srai_epi32(_mm256_add_epi32(pairSumsWide(lo, hi), bias), lumaShift);
}

// Thirty-two luma bytes of a row from four loads of eight pixels.
PAL_WIDE_INLINE __m256i lumaThirtyTwo(const __m256i* pixels, __m256i weights, __m256i bias)
{
    const __m256i first = _mm256_packs_epi32(lumaEight(pixels[0], weights, bias), lumaEight(pixels[1], weights, bias));
    const __m256i second = _mm256_packs_epi32(lumaEight(pixels[2], weights, bias), lumaEight(pixels[3], weights, bias));
    // The low half packs the four-pixel groups 0, 2, 4, 6 of the 32 pixels, the high half 1, 3, 5, 7.
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(first, second), _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

PAL_WIDE_INLINE __m256i blockSumsWide(__m256i top, __m256i bottom)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i left = _mm256_add_epi16(_mm256_unpacklo_epi8(top, zero), _mm256_unpacklo_epi8(bottom, zero));
    const __m256i right = _mm256_add_epi16(_mm256_unpackhi_epi8(top, zero), _mm256_unpackhi_epi8(bottom, zero));
    return _mm256_add_epi16(_mm256_unpacklo_epi64(left, right), _mm256_unpackhi_epi64(left, right));
}

PAL_WIDE_INLINE __m256i chromaEightWide(__m256i a, __m256i b, __m256i weights, __m256i bias)
{
    const __m256i total = pairSumsWide(_mm256_madd_epi16(a, weights), _mm256_madd_epi16(b, weights));
    return _mm256_srai_epi32(_mm256_add_epi32(total, bias), chromaShift);
}

// Sixteen chroma values as 16-bit words from the block sums of 32 pixels of two rows: the low half
// holds blocks 0 1 4 5 8 9 12 13, the high half 2 3 6 7 10 11 14 15.
PAL_WIDE_INLINE __m256i chromaSixteenWords(const __m256i* sums, __m256i weights, __m256i bias)
{
    return _mm256_packs_epi32(chromaEightWide(sums[0], sums[1], weights, bias),
                              chromaEightWide(sums[2], sums[3], weights, bias));
}

// Pixels [0, to) of two rows, 32 at a time; to is a multiple of 32.
__attribute__((target("avx2"))) void convertColumnsWide(const Rows& rows, int to)
{
    const __m256i lumaWeights = _mm256_setr_epi16(yB, yG, yR, 0, yB, yG, yR, 0, yB, yG, yR, 0, yB, yG, yR, 0);
    const __m256i blueWeights = _mm256_setr_epi16(cbB, cbG, cbR, 0, cbB, cbG, cbR, 0, cbB, cbG, cbR, 0, cbB, cbG, cbR, 0);
    const __m256i redWeights = _mm256_setr_epi16(crB, crG, crR, 0, crB, crG, crR, 0, crB, crG, crR, 0, crB, crG, crR, 0);
    const __m256i lumaOffset = _mm256_set1_epi32(lumaBias);
    const __m256i chromaOffset = _mm256_set1_epi32(chromaBias);
    for (int x = 0; x < to; x += 32) {
        __m256i a[4], b[4], sums[4];
        for (int i = 0; i < 4; ++i) {
            a[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.top + 4 * (x + 8 * i)));
            b[i] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rows.bottom + 4 * (x + 8 * i)));
            sums[i] = blockSumsWide(a[i], b[i]);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.lumaTop + x), lumaThirtyTwo(a, lumaWeights, lumaOffset));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows.lumaBottom + x), lumaThirtyTwo(b, lumaWeights, lumaOffset));
        const __m256i chroma = _mm256_packus_epi16(chromaSixteenWords(sums, blueWeights, chromaOffset),
                                                   chromaSixteenWords(sums, redWeights, chromaOffset));
        // Each half holds byte pairs of blue, then of red: blocks 0-1, 4-5, 8-9, 12-13 in the low half,
        // 2-3, 6-7, 10-11, 14-15 in the high one; interleaving the pairs puts the blocks in order.
        const __m128i low = _mm256_castsi256_si128(chroma);
        const __m128i high = _mm256_extracti128_si256(chroma, 1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.blue + x / 2), _mm_unpacklo_epi16(low, high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rows.red + x / 2), _mm_unpackhi_epi16(low, high));
    }
}

#undef PAL_WIDE_INLINE

#else

bool processorHasAvx2()
{
    return false;
}

#endif

} // namespace

void convertBgrxToI420Scalar(const std::uint8_t* pixels, int bytesPerRow, int width, int height, const I420Planes& out)
{
    for (int y = 0; y + 1 < height; y += 2)
        convertColumns(rowsAt(pixels, bytesPerRow, out, y), 0, width);
}

void convertBgrxToI420(const std::uint8_t* pixels, int bytesPerRow, int width, int height, const I420Planes& out)
{
    const int wideWidth = processorHasAvx2() ? width / 32 * 32 : 0;
    for (int y = 0; y + 1 < height; y += 2) {
        const Rows rows = rowsAt(pixels, bytesPerRow, out, y);
#if defined(__x86_64__)
        if (wideWidth)
            convertColumnsWide(rows, wideWidth);
#endif
#if defined(__SSE2__)
        const int narrowWidth = width / 16 * 16;
        convertColumnsNarrow(rows, wideWidth, narrowWidth);
#else
        const int narrowWidth = wideWidth;
#endif
        convertColumns(rows, narrowWidth, width);
    }
}

} // namespace pal::media_detail
