#include "imageops/ScaledDraw.h"

#include "imageops/ParallelRows.h"
#include "imageops/WideVectors.h"
#include "platform/image/ImageBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pal::imageops {
namespace {

// Weights are in 128ths, so that a channel times a weight stays a signed 16-bit number for the
// vector multiply-adds.
constexpr int weightBits = 7;
constexpr int weightOne = 1 << weightBits;
constexpr int half = weightOne / 2;

// Where one target pixel's centre falls between two neighbouring source pixels along one axis: the
// first of them (counted from the first sampled one) and the second's weight. At and past the
// sampled edge the edge pixel stands alone; there the pair is the two last ones with all the
// weight on the second, so that no pixel past the edge is read.
struct Tap {
    int first = 0;
    int weight = 0;
};

Tap tapFor(double centre, int count)
{
    const double at = centre - 0.5;
    if (count < 2 || !(at > 0))
        return {0, 0};
    if (!(at < count - 1))
        return {count - 2, weightOne};
    const int first = int(std::floor(at));
    return {first, int(std::lround((at - first) * weightOne))};
}

// Two pixels' channels mixed, a × (1 − w) + b × w, rounded.
inline std::uint32_t mix(std::uint32_t a, std::uint32_t b, int weight)
{
    std::uint32_t pixel = 0;
    for (int k = 0; k < 32; k += 8) {
        const int value = int((a >> k) & 0xff) * (weightOne - weight) + int((b >> k) & 0xff) * weight;
        pixel |= std::uint32_t((value + half) >> weightBits) << k;
    }
    return pixel;
}

#if defined(__x86_64__)
// The two steps below four or eight pixels at a time on processors with AVX2, with the same bytes:
// a × (128 − w) + b × w + 64, shifted down by 7, is a + ((b − a) × w + 64) shifted down by 7, since
// 128 × a drops out of the shift whole; every term fits a signed 16-bit lane.
#define PAL_WIDE __attribute__((target("avx2")))
#define PAL_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

// Each target column's weight, repeated for its four channels: four columns are one wide load.
std::vector<std::int16_t> channelWeights(const std::vector<Tap>& taps)
{
    std::vector<std::int16_t> weights(4 * taps.size());
    for (std::size_t x = 0; x < taps.size(); ++x)
        std::fill_n(weights.begin() + std::ptrdiff_t(4 * x), 4, std::int16_t(taps[x].weight));
    return weights;
}

// Two pixels each with its neighbour (one 8-byte load each), as 16-bit channels: [a b | c d].
PAL_WIDE_INLINE __m256i twoPairs(const std::uint32_t* first, const std::uint32_t* second)
{
    const __m128i both = _mm_castpd_si128(_mm_loadh_pd(
        _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first))), reinterpret_cast<const double*>(second)));
    return _mm256_cvtepu8_epi16(both);
}

// Rows mixed channel by channel with weights in 128ths, as mixRows does.
PAL_WIDE_INLINE __m256i mixWide(__m256i a, __m256i b, __m256i upperWeight, __m256i lowerWeight)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, upperWeight), _mm256_mullo_epi16(b, lowerWeight));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(half)), weightBits);
}

// resampleRow's pixels four at a time, as far as whole fours go; answers how many it did.
PAL_WIDE int resampleFours(const std::uint32_t* row, const Tap* taps, const std::int16_t* weights, int count,
                           std::uint32_t* out)
{
    const __m256i rounding = _mm256_set1_epi16(half);
    int x = 0;
    for (; x + 4 <= count; x += 4) {
        // Pixels 0 and 2, and 1 and 3, each with its neighbour: [a0 b0 | a2 b2] and [a1 b1 | a3 b3].
        const __m256i even = twoPairs(row + taps[x].first, row + taps[x + 2].first);
        const __m256i odd = twoPairs(row + taps[x + 1].first, row + taps[x + 3].first);
        const __m256i a = _mm256_unpacklo_epi64(even, odd); // [a0 a1 | a2 a3]
        const __m256i b = _mm256_unpackhi_epi64(even, odd); // [b0 b1 | b2 b3]
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + 4 * x));
        const __m256i step = _mm256_srai_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(b, a), w), rounding),
                                               weightBits);
        const __m256i mixed = _mm256_add_epi16(a, step);
        // [p0 p1 p0 p1 | p2 p3 p2 p3] as bytes; the low quarter of each half, put side by side.
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(mixed, mixed), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm256_castsi256_si128(bytes));
    }
    return x;
}

// mixRows' pixels eight at a time, as far as whole eights go; answers how many it did.
PAL_WIDE int mixEights(const std::uint32_t* upper, const std::uint32_t* lower, int weight, int count, std::uint32_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upperWeight = _mm256_set1_epi16(std::int16_t(weightOne - weight));
    const __m256i lowerWeight = _mm256_set1_epi16(std::int16_t(weight));
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(upper + x));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
        // Unpacking and packing both work within each half, so the pixels keep their order.
        const __m256i low = mixWide(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), upperWeight, lowerWeight);
        const __m256i high = mixWide(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), upperWeight, lowerWeight);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(low, high));
    }
    return x;
}
#undef PAL_WIDE
#undef PAL_WIDE_INLINE
#endif

// One source row resampled to the target's columns, each pixel from its tap. A row one pixel wide
// has no neighbour to read. `wideWeights` (channelWeights of the taps) lets AVX2 take what it can.
void resampleRow(const std::uint32_t* row, int sampledColumns, const Tap* taps, const std::int16_t* wideWeights,
                 int count, std::uint32_t* out)
{
    if (sampledColumns < 2) {
        std::fill(out, out + count, row[0]);
        return;
    }
    int x = 0;
#if defined(__x86_64__)
    if (wideWeights)
        x = resampleFours(row, taps, wideWeights, count, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi32(half);
    // A pixel and its neighbour are one 8-byte load; with their channels interleaved, one
    // multiply-add gives the four mixed channels.
    const auto onePixel = [&](const Tap& tap) {
        const __m128i pair =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + tap.first)), zero);
        const __m128i mixed = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
        const __m128i weights =
            _mm_set1_epi32(int((std::uint32_t(tap.weight) << 16) | std::uint32_t(weightOne - tap.weight)));
        return _mm_srai_epi32(_mm_add_epi32(_mm_madd_epi16(mixed, weights), rounding), weightBits);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i first = _mm_packs_epi32(onePixel(taps[x]), onePixel(taps[x + 1]));
        const __m128i second = _mm_packs_epi32(onePixel(taps[x + 2]), onePixel(taps[x + 3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(first, second));
    }
#endif
    for (; x < count; ++x)
        out[x] = mix(row[taps[x].first], row[taps[x].first + 1], taps[x].weight);
}

// A target row from the two resampled source rows it lies between; `wide` lets AVX2 take what it can.
void mixRows(const std::uint32_t* upper, const std::uint32_t* lower, int weight, bool wide, int count,
             std::uint32_t* out)
{
    if (weight == 0) {
        std::copy(upper, upper + count, out);
        return;
    }
    int x = 0;
#if defined(__x86_64__)
    if (wide)
        x = mixEights(upper, lower, weight, count, out);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i rounding = _mm_set1_epi16(half);
    const __m128i upperWeight = _mm_set1_epi16(std::int16_t(weightOne - weight));
    const __m128i lowerWeight = _mm_set1_epi16(std::int16_t(weight));
    const auto mixHalf = [&](__m128i a, __m128i b) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, upperWeight), _mm_mullo_epi16(b, lowerWeight));
        return _mm_srli_epi16(_mm_add_epi16(sum, rounding), weightBits);
    };
    for (; x + 4 <= count; x += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
        const __m128i low = mixHalf(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = mixHalf(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < count; ++x)
        out[x] = mix(upper[x], lower[x], weight);
}

} // namespace

bool drawScaledOpaque(QImage& target, const QRect& area, const QImage& source, const QRect& sampled,
                      const QTransform& sourceToTarget)
{
    const auto rgb32 = [](const QImage& image) {
        return image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32_Premultiplied;
    };
    if (sourceToTarget.type() > QTransform::TxScale || !(sourceToTarget.m11() > 0) || !(sourceToTarget.m22() > 0)
        || !rgb32(target) || !rgb32(source))
        return false;
    const QRect texels = sampled.intersected(source.rect());
    const QRect drawn = area.intersected(target.rect());
    if (texels.isEmpty() || drawn.isEmpty())
        return true;
    const double scaleX = sourceToTarget.m11();
    const double scaleY = sourceToTarget.m22();
    const double dx = sourceToTarget.dx();
    const double dy = sourceToTarget.dy();

    // Taken once here, as either 32-bit layout: the rows are written from several threads.
    const PixelView out{target.bits(), target.width(), target.height(), target.bytesPerLine()};
    const ConstPixelView in{source.constBits(), source.width(), source.height(), source.bytesPerLine()};

    // Target columns' taps, counted from the first sampled column.
    std::vector<Tap> taps(std::size_t(drawn.width()));
    for (int x = 0; x < drawn.width(); ++x)
        taps[std::size_t(x)] = tapFor((drawn.left() + x + 0.5 - dx) / scaleX - texels.left(), texels.width());
    const bool wide = wideVectorsAvailable();
#if defined(__x86_64__)
    const std::vector<std::int16_t> weights = wide ? channelWeights(taps) : std::vector<std::int16_t>();
    const std::int16_t* wideWeights = wide ? weights.data() : nullptr;
#else
    const std::int16_t* wideWeights = nullptr;
#endif

    // Each source row that a range of target rows reaches is resampled to the target's columns once;
    // every target row then mixes the two it lies between. Going down, one row's lower source row
    // is the next one's upper.
    const auto rows = [&](int begin, int end) {
        struct Resampled {
            int row = -1;
            std::vector<std::uint32_t> pixels;
        };
        std::array<Resampled, 2> kept;
        for (Resampled& r : kept)
            r.pixels.resize(std::size_t(drawn.width()));
        // The source row resampled, resampling it into the slot that does not hold `keep`.
        const auto resampled = [&](int row, int keep) -> const std::uint32_t* {
            for (Resampled& r : kept)
                if (r.row == row)
                    return r.pixels.data();
            Resampled& r = kept[0].row == keep ? kept[1] : kept[0];
            r.row = row;
            const auto* line = reinterpret_cast<const std::uint32_t*>(in.row(row)) + texels.left();
            resampleRow(line, texels.width(), taps.data(), wideWeights, drawn.width(), r.pixels.data());
            return r.pixels.data();
        };
        for (int y = begin; y < end; ++y) {
            const int targetRow = drawn.top() + y;
            const Tap tap = tapFor((targetRow + 0.5 - dy) / scaleY - texels.top(), texels.height());
            const int upperRow = texels.top() + tap.first;
            const std::uint32_t* upper = resampled(upperRow, -1);
            const std::uint32_t* lower = tap.weight == 0 ? upper : resampled(upperRow + 1, upperRow);
            mixRows(upper, lower, tap.weight, wide, drawn.width(),
                    reinterpret_cast<std::uint32_t*>(out.row(targetRow)) + drawn.left());
        }
    };
    parallelFor(drawn.height(), double(drawn.width()), rows);
    return true;
}

} // namespace pal::imageops
