#include "imageops/MotionBlur.h"

#include "platform/image/ImageBuffer.h"
#include "imageops/ParallelRows.h"
#include "imageops/PixelLoop.h"
#include "imageops/PixelMath.h"
#include "imageops/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pal::imageops {
namespace {

using detail::Vec4;

// Longer blurs are treated as this long; it bounds the per-thread line buffers.
constexpr double maxRadius = 4096.0;
// Boxes in a row; three give the quadratic B-spline.
constexpr int boxPasses = 3;

// A box of fractional half-width h: full weight within ±floor(h), the fraction h - floor(h) on
// the next pixel each side, so that the blur grows smoothly with the radius.
struct Box {
    int whole = 0;
    float edge = 0.0f;
    float norm = 1.0f;
    int reach() const { return whole + 1; }
};

Box makeBox(double halfWidth)
{
    Box box;
    box.whole = int(std::floor(halfWidth));
    box.edge = float(halfWidth - box.whole);
    box.norm = float(1.0 / (2.0 * halfWidth + 1.0));
    return box;
}

// One box of the chain: a running sum over the box's whole pixels, plus the fractional pixel at
// each end. Output e is centred on input e + reach.
struct BoxStage {
    const Vec4* in = nullptr;
    Vec4* out = nullptr;
    const Box* box = nullptr;
    Vec4 edge{};
    Vec4 norm{};
    Vec4 sum{};

    // The first output sums its window afresh.
    void start()
    {
        const int c = box->reach();
        sum = Vec4{};
        for (int k = c - box->whole; k <= c + box->whole; ++k)
            sum += in[k];
        out[0] = (sum + (in[c - box->reach()] + in[c + box->reach()]) * edge) * norm;
    }
    // Every later one moves the window by a pixel.
    void step(int e)
    {
        const int c = e + box->reach();
        sum += in[c + box->whole] - in[c - box->whole - 1];
        out[e] = (sum + (in[e] + in[c + box->reach()]) * edge) * norm;
    }
};

// The boxes run as one stream, so that their running sums (each a chain of dependent adds)
// overlap instead of following one another: once the stream is full, every input value moves
// all three boxes on by one. Writes count - 2·boxPasses·reach values.
template <typename Stage>
void boxChain(Stage a, Stage b, Stage c, int count, const Box& box)
{
    static_assert(boxPasses == 3);
    const int span = 2 * box.reach();
    // Input m completes output m - span of the first box, m - 2·span of the second and
    // m - 3·span of the third.
    a.start();
    for (int m = span + 1; m < 2 * span; ++m)
        a.step(m - span);
    a.step(span);
    b.start();
    for (int m = 2 * span + 1; m < 3 * span; ++m) {
        a.step(m - span);
        b.step(m - 2 * span);
    }
    a.step(2 * span);
    b.step(span);
    c.start();
    for (int m = 3 * span + 1; m < count; ++m) {
        a.step(m - span);
        b.step(m - 2 * span);
        c.step(m - 3 * span);
    }
}

void boxChain(const Vec4* in, int count, const Box& box, Vec4* first, Vec4* second, Vec4* out)
{
    const Vec4 edge = detail::splat(box.edge);
    const Vec4 norm = detail::splat(box.norm);
    boxChain(BoxStage{in, first, &box, edge, norm}, BoxStage{first, second, &box, edge, norm},
             BoxStage{second, out, &box, edge, norm}, count, box);
}

// The source seen along (u, v): u runs along the blur's main axis, v across it. For mostly
// horizontal blurs u = x and v = y; for steep ones the two are swapped (fixed at compile time,
// so that the inner loops step by constants).
template <bool swapped>
struct Source {
    ConstPixelView view;
    EdgeMode mode = EdgeMode::clamp;

    int uCount() const { return swapped ? view.height : view.width; }
    int vCount() const { return swapped ? view.width : view.height; }
    qsizetype uStride() const { return swapped ? view.bytesPerLine : 4; }
    qsizetype vStride() const { return swapped ? 4 : view.bytesPerLine; }

    Vec4 at(int u, int v) const
    {
        if (u < 0 || v < 0 || u >= uCount() || v >= vCount()) {
            if (mode == EdgeMode::transparent)
                return Vec4{};
            u = std::clamp(u, 0, uCount() - 1);
            v = std::clamp(v, 0, vCount() - 1);
        }
        return detail::loadPixel(view.data + u * uStride() + v * vStride());
    }
    // The same as at(), as the pixel's four bytes.
    std::uint32_t word(int u, int v) const
    {
        if (u < 0 || v < 0 || u >= uCount() || v >= vCount()) {
            if (mode == EdgeMode::transparent)
                return 0;
            u = std::clamp(u, 0, uCount() - 1);
            v = std::clamp(v, 0, vCount() - 1);
        }
        std::uint32_t w;
        std::memcpy(&w, view.data + u * uStride() + v * vStride(), 4);
        return w;
    }
};

template <bool swapped>
struct Target {
    PixelView view;
    void store(int u, int v, Vec4 value) const
    {
        const int x = swapped ? v : u;
        const int y = swapped ? u : v;
        detail::storePixel(view.row(y) + 4 * x, value);
    }
    void store(int u, int v, std::uint32_t word) const
    {
        const int x = swapped ? v : u;
        const int y = swapped ? u : v;
        std::memcpy(view.row(y) + 4 * x, &word, 4);
    }
};

// Where the sheared lines run for a region (in (u, v): left/width along u, top/height along v):
// line j passes column u0 + i - padding at v = j + shift[i] + part[i].
struct Shear {
    int padding = 0;
    int u0 = 0;
    int width = 0;
    int paddedWidth = 0;
    std::vector<int> shift;
    std::vector<float> part;
    int top = 0;
    int bottom = 0;
    int firstLine = 0;
    int lineCount = 0;
    bool rising = true;

    Shear(QRect region, double slope, int padding_)
        : padding(padding_)
        , u0(region.left())
        , width(region.width())
        , paddedWidth(region.width() + 2 * padding_)
        , shift(std::size_t(paddedWidth))
        , part(std::size_t(paddedWidth))
        , top(region.top())
        , bottom(region.top() + region.height() - 1)
        , rising(slope >= 0.0)
    {
        for (int i = 0; i < paddedWidth; ++i) {
            const double offset = slope * double(u0 - padding + i);
            const double whole = std::floor(offset);
            shift[std::size_t(i)] = int(whole);
            part[std::size_t(i)] = float(offset - whole);
        }
        const auto [lowest, highest] = std::minmax_element(resultShift(), resultShift() + width);
        // Result pixel (u, v) takes line v - shift and the line before it.
        firstLine = top - *highest;
        lineCount = bottom - *lowest - firstLine + 1;
    }
    // Shifts over the result's own columns.
    const int* resultShift() const { return shift.data() + padding; }
    const float* resultPart() const { return part.data() + padding; }

    // The result columns where line j lands on rows [rowFirst, rowLast]; shifts are monotonic in
    // u, so they form one run.
    std::pair<int, int> columnsFor(int j, int rowFirst, int rowLast) const
    {
        const int* first = resultShift();
        const int* last = first + width;
        const auto before = [&](int limit) {
            // Columns whose row comes before the limit (in the direction rows move along u).
            return rising ? std::partition_point(first, last, [&](int s) { return j + s < limit; })
                          : std::partition_point(first, last, [&](int s) { return j + s > limit; });
        };
        const int a = int((rising ? before(rowFirst) : before(rowLast)) - first);
        const int b = int((rising ? before(rowLast + 1) : before(rowFirst - 1)) - first);
        return {a, b};
    }
    // Columns where line j is needed: for rows j + shift (as the upper line) and j + shift + 1
    // (as the line before the next one).
    std::pair<int, int> neededFor(int j) const { return columnsFor(j, top - 1, bottom); }
    // The stretch of line j (columns [a, b) padded) that lies inside a source of uCount columns and
    // has rows [v, v + extra] inside its vCount rows all along: there no edge checks are needed.
    // Shifts are monotonic, so the columns whose rows fit form one run; only the ends of a line,
    // where it leaves the source, take the checked path.
    std::pair<int, int> inside(int j, int a, int b, int uCount, int vCount, int extra) const
    {
        const int count = b - a + 2 * padding;
        const int uFirst = u0 - padding + a;
        const int from = std::clamp(-uFirst, 0, count);
        const int to = std::clamp(uCount - uFirst, from, count);
        // Shifts that keep the rows inside.
        const int lowest = -j;
        const int highest = vCount - 1 - extra - j;
        if (from == to || lowest > highest)
            return {0, 0};
        const int* s = shift.data() + a;
        const int* first = rising ? std::partition_point(s + from, s + to, [&](int x) { return x < lowest; })
                                  : std::partition_point(s + from, s + to, [&](int x) { return x > highest; });
        const int* last = rising ? std::partition_point(first, s + to, [&](int x) { return x <= highest; })
                                 : std::partition_point(first, s + to, [&](int x) { return x >= lowest; });
        if (first == last)
            return {0, 0};
        return {int(first - s), int(last - s)};
    }
};

template <bool swapped>
void blurLines(const Source<swapped>& source, const Target<swapped>& target, const Shear& shear, const Box& box)
{
    const int width = shear.width;
    const int paddedWidth = shear.paddedWidth;
    const double workPerLine = double(width) * (shear.bottom - shear.top + 1) / shear.lineCount + 2.0 * shear.padding;
    parallelFor(shear.lineCount, workPerLine, [&](int begin, int end) {
        std::vector<Vec4> gathered(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> first(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> second(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> current(static_cast<std::size_t>(width));
        std::vector<Vec4> previous(static_cast<std::size_t>(width));
        // Blurs line j over the result columns [a, b) into line[a..b).
        const qsizetype uStride = source.uStride();
        const qsizetype vStride = source.vStride();
        const auto blurLine = [&](int j, int a, int b, std::vector<Vec4>& line) {
            const int count = b - a + 2 * shear.padding;
            const int uFirst = shear.u0 - shear.padding + a;
            const int* lineShift = shear.shift.data() + a;
            const float* linePart = shear.part.data() + a;
            // Through the edge mode where the line leaves the source; where it is inside without
            // edge checks, the step across rows taken even where it is 0, which adds nothing.
            const auto gatherChecked = [&](int from, int to) {
                for (int i = from; i < to; ++i) {
                    const int u = uFirst + i;
                    const int v = j + lineShift[i];
                    const float t = linePart[i];
                    Vec4 value = source.at(u, v);
                    if (t != 0.0f)
                        value += (source.at(u, v + 1) - value) * t;
                    gathered[std::size_t(i)] = value;
                }
            };
            const auto [inFrom, inTo] = shear.inside(j, a, b, source.uCount(), source.vCount(), 1);
            gatherChecked(0, inFrom);
            const std::uint8_t* base = source.view.data + qsizetype(uFirst) * uStride + qsizetype(j) * vStride;
            for (int i = inFrom; i < inTo; ++i) {
                const std::uint8_t* p = base + qsizetype(i) * uStride + qsizetype(lineShift[i]) * vStride;
                const Vec4 value = detail::loadPixel(p);
                gathered[std::size_t(i)] = value + (detail::loadPixel(p + vStride) - value) * linePart[i];
            }
            gatherChecked(std::max(inTo, inFrom), count);
            boxChain(gathered.data(), count, box, first.data(), second.data(), line.data() + a);
        };
        const auto computeLine = [&](int j, std::vector<Vec4>& line) {
            const auto [a, b] = shear.neededFor(j);
            if (a < b)
                blurLine(j, a, b, line);
        };
        const int* resultShift = shear.resultShift();
        const float* resultPart = shear.resultPart();
        computeLine(shear.firstLine + begin - 1, previous);
        for (int index = begin; index < end; ++index) {
            const int j = shear.firstLine + index;
            computeLine(j, current);
            const auto [a, b] = shear.columnsFor(j, shear.top, shear.bottom);
            for (int i = a; i < b; ++i) {
                const int row = j + resultShift[i];
                const Vec4 upper = current[std::size_t(i)];
                const Vec4 lower = previous[std::size_t(i)];
                // The result pixel sits part[i] below line j and 1 - part[i] above line j - 1.
                const float t = resultPart[i];
                target.store(i, row - shear.top, upper + (lower - upper) * t);
            }
            std::swap(current, previous);
        }
    });
}

#if defined(__SSE2__)
// The same blur in 16-bit fixed point, two neighbouring lines side by side in one register (line
// j's BGRA in the low four lanes, line j + 1's in the high four): half the memory per pixel and
// two pixels per operation. Values carry `bits` fraction bits, as many as let a box's window sum
// fit 16 bits. Products keep their top half (floored); the boxes add one back to centre that.
// __m128i without its aliasing attribute, which containers drop with a warning.
using Lanes = long long __attribute__((vector_size(16)));

struct FixedWeights {
    int bits = 0;
    __m128i fraction{};  // shift count for `bits`
    __m128i steepen{};   // shift count for bits + 1 (differences ready for the signed product)
    __m128i whole{};     // box.norm · 2^16
    __m128i edge{};      // box.edge · box.norm · 2^16
    __m128i centre{};    // what the floored products lose on average
    __m128i half{};      // 2^(bits - 1), for the final rounding
};

// Whole box pixels up to this many a side run in fixed point; larger boxes, which need more
// headroom than 16 bits give, take the float path.
constexpr int fixedMaxWhole = 100;

FixedWeights makeFixedWeights(const Box& box)
{
    FixedWeights w;
    const int window = 2 * box.whole + 1;
    // Values reach a little over 255 · 2^bits; a window of them must stay below 2^16, and
    // differences shifted by bits + 1 below 2^15.
    while (w.bits < 5 && (256 << (w.bits + 1)) * window <= 65535)
        ++w.bits;
    w.fraction = _mm_cvtsi32_si128(w.bits);
    w.steepen = _mm_cvtsi32_si128(w.bits + 1);
    const int whole = std::min(65535, int(std::lround(double(box.norm) * 65536.0)));
    const int edge = std::min(65535, int(std::lround(double(box.edge) * double(box.norm) * 65536.0)));
    w.whole = _mm_set1_epi16(short(whole));
    w.edge = _mm_set1_epi16(short(edge));
    w.centre = _mm_set1_epi16(short(edge != 0 ? 1 : 0));
    w.half = _mm_set1_epi16(short((1 << w.bits) >> 1));
    return w;
}

// The weight t of a step across lines, as t · 2^15 in every lane.
__m128i fixedPart(float t) { return _mm_set1_epi16(short(std::min(32767, int(std::lround(double(t) * 32768.0))))); }

// Lines j and j + 1 at one column: between pixels p0 and p1, and p1 and p2, t of the way.
inline __m128i fixedGather(std::uint32_t p0, std::uint32_t p1, std::uint32_t p2, __m128i t, const FixedWeights& w)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p0)), _mm_cvtsi32_si128(int(p1))), zero);
    const __m128i high = _mm_unpacklo_epi8(
        _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p1)), _mm_cvtsi32_si128(int(p2))), zero);
    const __m128i step = _mm_sll_epi16(_mm_sub_epi16(high, low), w.steepen);
    return _mm_add_epi16(_mm_sll_epi16(low, w.fraction), _mm_mulhi_epi16(step, t));
}

struct FixedBoxStage {
    const Lanes* in = nullptr;
    Lanes* out = nullptr;
    const Box* box = nullptr;
    const FixedWeights* w = nullptr;
    __m128i sum{};

    __m128i weigh(__m128i ends) const
    {
        return _mm_add_epi16(_mm_add_epi16(_mm_mulhi_epu16(sum, w->whole), _mm_mulhi_epu16(ends, w->edge)),
                             w->centre);
    }
    void start()
    {
        const int c = box->reach();
        sum = _mm_setzero_si128();
        for (int k = c - box->whole; k <= c + box->whole; ++k)
            sum = _mm_add_epi16(sum, in[k]);
        out[0] = weigh(_mm_add_epi16(in[c - box->reach()], in[c + box->reach()]));
    }
    void step(int e)
    {
        const int c = e + box->reach();
        sum = _mm_add_epi16(sum, _mm_sub_epi16(in[c + box->whole], in[c - box->whole - 1]));
        out[e] = weigh(_mm_add_epi16(in[e], in[c + box->reach()]));
    }
};

// Two result pixels of one column, rows j and j + 1, each t of the way from its upper line
// towards the line before it, rounded to bytes with the colours kept at or below alpha.
inline __m128i fixedResult(__m128i upper, __m128i lower, __m128i t, const FixedWeights& w)
{
    const __m128i step = _mm_slli_epi16(_mm_sub_epi16(lower, upper), 1);
    __m128i v = _mm_add_epi16(upper, _mm_mulhi_epi16(step, t));
    v = _mm_srl_epi16(_mm_add_epi16(v, w.half), w.fraction);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
    v = _mm_min_epi16(v, alpha);
    return _mm_packus_epi16(v, v);
}

template <bool swapped>
void blurLinePairs(const Source<swapped>& source, const Target<swapped>& target, const Shear& shear,
                   const Box& box)
{
    const FixedWeights weights = makeFixedWeights(box);
    const int width = shear.width;
    const int paddedWidth = shear.paddedWidth;
    std::vector<Lanes> parts(static_cast<std::size_t>(paddedWidth));
    for (int i = 0; i < paddedWidth; ++i)
        parts[std::size_t(i)] = fixedPart(shear.part[std::size_t(i)]);
    const double workPerLine = double(width) * (shear.bottom - shear.top + 1) / shear.lineCount + 2.0 * shear.padding;
    // Pairs of lines: a range of lines is cut in two only at even offsets, so every pair is whole.
    const int pairCount = (shear.lineCount + 1) / 2;
    parallelFor(pairCount, 2.0 * workPerLine, [&](int pairBegin, int pairEnd) {
        const int begin = 2 * pairBegin;
        const int end = std::min(2 * pairEnd, shear.lineCount);
        std::vector<Lanes> gathered(static_cast<std::size_t>(paddedWidth));
        std::vector<Lanes> first(static_cast<std::size_t>(paddedWidth));
        std::vector<Lanes> second(static_cast<std::size_t>(paddedWidth));
        std::vector<Lanes> current(static_cast<std::size_t>(width));
        std::vector<Lanes> previous(static_cast<std::size_t>(width));
        const qsizetype uStride = source.uStride();
        const qsizetype vStride = source.vStride();
        // Blurs lines j and j + 1 over the result columns [a, b) into lines[a..b).
        const auto blurPair = [&](int j, int a, int b, std::vector<Lanes>& lines) {
            const int count = b - a + 2 * shear.padding;
            const int uFirst = shear.u0 - shear.padding + a;
            const int* lineShift = shear.shift.data() + a;
            const Lanes* lineParts = parts.data() + a;
            const auto gatherChecked = [&](int from, int to) {
                for (int i = from; i < to; ++i) {
                    const int u = uFirst + i;
                    const int v = j + lineShift[i];
                    gathered[std::size_t(i)] = fixedGather(source.word(u, v), source.word(u, v + 1),
                                                           source.word(u, v + 2), lineParts[i], weights);
                }
            };
            const auto [inFrom, inTo] = shear.inside(j, a, b, source.uCount(), source.vCount(), 2);
            gatherChecked(0, inFrom);
            const std::uint8_t* base = source.view.data + qsizetype(uFirst) * uStride + qsizetype(j) * vStride;
            for (int i = inFrom; i < inTo; ++i) {
                const std::uint8_t* p = base + qsizetype(i) * uStride + qsizetype(lineShift[i]) * vStride;
                std::uint32_t words[3];
                std::memcpy(&words[0], p, 4);
                std::memcpy(&words[1], p + vStride, 4);
                std::memcpy(&words[2], p + 2 * vStride, 4);
                gathered[std::size_t(i)] = fixedGather(words[0], words[1], words[2], lineParts[i], weights);
            }
            gatherChecked(std::max(inTo, inFrom), count);
            boxChain(FixedBoxStage{gathered.data(), first.data(), &box, &weights},
                     FixedBoxStage{first.data(), second.data(), &box, &weights},
                     FixedBoxStage{second.data(), lines.data() + a, &box, &weights}, count, box);
        };
        const auto span = [](std::pair<int, int> x, std::pair<int, int> y) {
            if (x.first >= x.second)
                return y;
            if (y.first >= y.second)
                return x;
            return std::pair{std::min(x.first, y.first), std::max(x.second, y.second)};
        };
        const auto computePair = [&](int j, std::vector<Lanes>& lines) {
            const auto [a, b] = span(shear.neededFor(j), shear.neededFor(j + 1));
            if (a < b)
                blurPair(j, a, b, lines);
        };
        const int* resultShift = shear.resultShift();
        const Lanes* resultParts = parts.data() + shear.padding;
        // Only its second line (the one before the first of this range) is used.
        computePair(shear.firstLine + begin - 2, previous);
        for (int index = begin; index < end; index += 2) {
            const int j = shear.firstLine + index;
            computePair(j, current);
            const auto upperRows = shear.columnsFor(j, shear.top, shear.bottom);
            const auto lowerRows = index + 1 < end ? shear.columnsFor(j + 1, shear.top, shear.bottom)
                                                   : std::pair{0, 0};
            const auto [a, b] = span(upperRows, lowerRows);
            for (int i = a; i < b; ++i) {
                const __m128i upper = current[std::size_t(i)];
                // Line j - 1 (the second of the last pair) and line j.
                const __m128i lower = _mm_castpd_si128(
                    _mm_shuffle_pd(_mm_castsi128_pd(previous[std::size_t(i)]), _mm_castsi128_pd(upper), 1));
                const __m128i bytes = fixedResult(upper, lower, resultParts[i], weights);
                const int row = j + resultShift[i] - shear.top;
                if (i >= upperRows.first && i < upperRows.second)
                    target.store(i, row, std::uint32_t(_mm_cvtsi128_si32(bytes)));
                if (i >= lowerRows.first && i < lowerRows.second)
                    target.store(i, row + 1, std::uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(bytes, 4))));
            }
            std::swap(current, previous);
        }
    });
}

#if defined(__x86_64__)
// Four neighbouring lines side by side in one 256-bit register (lines j and j + 1 in the low half,
// j + 2 and j + 3 in the high one), on processors with AVX2: the pairs' arithmetic lane for lane,
// so the bytes are the same, with half the operations. Written without lambdas, which don't take
// on a function's instruction set.
using WideLanes = long long __attribute__((vector_size(32)));
#define PAL_WIDE __attribute__((target("avx2")))
#define PAL_WIDE_INLINE __attribute__((target("avx2"), always_inline)) inline

PAL_WIDE_INLINE __m256i wide(__m128i x)
{
    return _mm256_broadcastsi128_si256(x);
}

// Lines j to j + 3 at one column, from the pixels of rows j to j + 4 there (rows j to j + 3 in
// `upperRows`, j + 1 to j + 4 in `lowerRows`): fixedGather of both pairs in one go.
PAL_WIDE_INLINE __m256i fixedGatherFour(__m128i upperRows, __m128i lowerRows, __m128i t, const FixedWeights& w)
{
    const __m256i low = _mm256_cvtepu8_epi16(upperRows);
    const __m256i high = _mm256_cvtepu8_epi16(lowerRows);
    const __m256i step = _mm256_sll_epi16(_mm256_sub_epi16(high, low), w.steepen);
    return _mm256_add_epi16(_mm256_sll_epi16(low, w.fraction), _mm256_mulhi_epi16(step, wide(t)));
}

// The five pixels put together in registers: a 16-byte load over words just stored one by one
// would wait for the stores to retire.
PAL_WIDE_INLINE __m256i fixedGatherFour(const std::uint32_t* p, __m128i t, const FixedWeights& w)
{
    const __m128i r1 = _mm_cvtsi32_si128(int(p[1]));
    const __m128i r2 = _mm_cvtsi32_si128(int(p[2]));
    const __m128i r3 = _mm_cvtsi32_si128(int(p[3]));
    const __m128i upperRows = _mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(p[0])), r1),
                                                 _mm_unpacklo_epi32(r2, r3));
    const __m128i lowerRows = _mm_unpacklo_epi64(_mm_unpacklo_epi32(r1, r2),
                                                 _mm_unpacklo_epi32(r3, _mm_cvtsi32_si128(int(p[4]))));
    return fixedGatherFour(upperRows, lowerRows, t, w);
}

PAL_WIDE_INLINE __m128i wordAt(const std::uint8_t* p)
{
    std::int32_t word;
    std::memcpy(&word, p, 4);
    return _mm_cvtsi32_si128(word);
}

// The same straight from the picture, rows vStride bytes apart from `p` on.
template <bool swapped>
PAL_WIDE_INLINE __m256i fixedGatherFourAt(const std::uint8_t* p, qsizetype vStride, __m128i t, const FixedWeights& w)
{
    if constexpr (swapped) {
        // Rows are neighbouring pixels of one picture row.
        return fixedGatherFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)), t, w);
    } else {
        const __m128i r1 = wordAt(p + vStride);
        const __m128i r2 = wordAt(p + 2 * vStride);
        const __m128i r3 = wordAt(p + 3 * vStride);
        return fixedGatherFour(_mm_unpacklo_epi64(_mm_unpacklo_epi32(wordAt(p), r1), _mm_unpacklo_epi32(r2, r3)),
                               _mm_unpacklo_epi64(_mm_unpacklo_epi32(r1, r2), _mm_unpacklo_epi32(r3, wordAt(p + 4 * vStride))),
                               t, w);
    }
}

// The box weights of FixedWeights in every lane of a wide register.
struct WideWeights {
    __m256i whole;
    __m256i edge;
    __m256i centre;
};

PAL_WIDE_INLINE __m256i weighWide(__m256i sum, __m256i ends, const WideWeights& w)
{
    return _mm256_add_epi16(_mm256_add_epi16(_mm256_mulhi_epu16(sum, w.whole), _mm256_mulhi_epu16(ends, w.edge)),
                            w.centre);
}

// Four results of one column, rows j to j + 3, as in fixedResult: pixel k's bytes in lane k / 2 · 4
// + k % 2 of the 32-bit lanes.
PAL_WIDE_INLINE __m256i fixedResultFour(__m256i upper, __m256i lower, __m128i t, const FixedWeights& w)
{
    const __m256i step = _mm256_slli_epi16(_mm256_sub_epi16(lower, upper), 1);
    __m256i v = _mm256_add_epi16(upper, _mm256_mulhi_epi16(step, wide(t)));
    v = _mm256_srl_epi16(_mm256_add_epi16(v, wide(w.half)), w.fraction);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
    v = _mm256_min_epi16(v, alpha);
    return _mm256_packus_epi16(v, v);
}

// The columns [a, b) where any of lines j to j + 3 is needed, or where any lands on the result.
template <class Ranges>
std::pair<int, int> spanOfFour(int j, Ranges&& ranges)
{
    std::pair<int, int> all{0, 0};
    for (int k = 0; k < 4; ++k) {
        const auto x = ranges(j + k);
        if (x.first >= x.second)
            continue;
        all = all.first >= all.second ? x : std::pair{std::min(all.first, x.first), std::max(all.second, x.second)};
    }
    return all;
}

// Room for wide values on their 32-byte boundaries (a std::vector of them gets only 16 here).
class WideBuffer {
public:
    explicit WideBuffer(int count)
        : m_data(static_cast<WideLanes*>(std::aligned_alloc(sizeof(WideLanes), std::size_t(std::max(count, 1)) * sizeof(WideLanes))))
    {
        if (!m_data)
            throw std::bad_alloc();
        std::memset(static_cast<void*>(m_data), 0, std::size_t(std::max(count, 1)) * sizeof(WideLanes));
    }
    ~WideBuffer() { std::free(m_data); }
    WideBuffer(const WideBuffer&) = delete;
    WideBuffer& operator=(const WideBuffer&) = delete;
    WideLanes* data() const { return m_data; }
    WideLanes& operator[](std::size_t i) const { return m_data[i]; }

private:
    WideLanes* m_data;
};

// Quads of lines run through the columns side by side, a block of columns at a time: the picture
// rows a block reads and writes are shared by the whole group while they are in the nearest cache,
// where a quad streaming its sheared line across the whole picture on its own found them gone by
// the time the next quad came by. Each quad's box chain keeps only the values its windows still
// need, in rings.
constexpr int quadsPerGroup = 8;
constexpr int columnsPerBlock = 16;

// One quad of a group: where its lines are and where their results land.
struct QuadLines {
    int j = 0;                          // its first line
    std::pair<int, int> inside;         // padded columns gathered without edge checks
    std::pair<int, int> rows[4];        // result columns each line lands on (none past the range)
    std::pair<int, int> any;            // where any of them does
    std::pair<int, int> all;            // where all four do
    WideLanes sums[3]{};                // the boxes' running sums
    WideLanes recent[6]{};              // boxes of one pixel: the last two values into each
};

// What the quads of one thread share: the geometry and the rings.
template <bool swapped>
struct QuadGroupRun {
    const Source<swapped>& source;
    const Target<swapped>& target;
    const Shear& shear;
    const Box& box;
    const FixedWeights& w;
    const Lanes* parts; // per padded column
    WideWeights weights;
    int span = 0;
    int mask = 0;       // ring size - 1
    WideBuffer rings;   // per quad of the group: gathered, first, second
    WideBuffer outputs; // per quad of the group and column of a block: the blurred lines
    WideBuffer last;    // per result column: the quad before the group's first
};

// Lines q.j to q.j + 3 at padded column m of a group whose columns start at result column `a`.
template <bool swapped>
PAL_WIDE_INLINE __m256i gatherAt(const QuadGroupRun<swapped>& run, const QuadLines& q, int a, int m)
{
    const Shear& shear = run.shear;
    const int column = a + m;
    const __m128i t = __m128i(run.parts[column]);
    const int u = shear.u0 - shear.padding + column;
    const int v = q.j + shear.shift[std::size_t(column)];
    if (m >= q.inside.first && m < q.inside.second) {
        const std::uint8_t* p = run.source.view.data + qsizetype(u) * run.source.uStride() + qsizetype(v) * run.source.vStride();
        return fixedGatherFourAt<swapped>(p, run.source.vStride(), t, run.w);
    }
    std::uint32_t words[5];
    for (int k = 0; k < 5; ++k)
        words[k] = run.source.word(u, v + k);
    return fixedGatherFour(words, t, run.w);
}

// advanceQuad for boxes without whole pixels beyond the centre (the usual short blur of a moving
// zoom): each box is three taps, so the chain runs in registers. Before m = 3·span the values
// written are not yet results, as in advanceQuad.
template <bool swapped>
PAL_WIDE void advanceQuadShort(const QuadGroupRun<swapped>& run, QuadLines& q, int a, int m0, int m1, WideLanes* out)
{
    __m256i g1 = __m256i(q.recent[0]), g2 = __m256i(q.recent[1]);
    __m256i f1 = __m256i(q.recent[2]), f2 = __m256i(q.recent[3]);
    __m256i s1 = __m256i(q.recent[4]), s2 = __m256i(q.recent[5]);
    for (int m = m0; m < m1; ++m) {
        const __m256i g0 = gatherAt(run, q, a, m);
        const __m256i f0 = weighWide(g1, _mm256_add_epi16(g2, g0), run.weights);
        const __m256i s0 = weighWide(f1, _mm256_add_epi16(f2, f0), run.weights);
        out[m - m0] = WideLanes(weighWide(s1, _mm256_add_epi16(s2, s0), run.weights));
        g2 = g1;
        g1 = g0;
        f2 = f1;
        f1 = f0;
        s2 = s1;
        s1 = s0;
    }
    q.recent[0] = WideLanes(g1);
    q.recent[1] = WideLanes(g2);
    q.recent[2] = WideLanes(f1);
    q.recent[3] = WideLanes(f2);
    q.recent[4] = WideLanes(s1);
    q.recent[5] = WideLanes(s2);
}

// Moves the quad's box chain over padded columns [m0, m1), writing what the last box gives for
// result column a + m - 3·span into out[m - m0] (from m = 3·span on).
template <bool swapped>
PAL_WIDE void advanceQuad(const QuadGroupRun<swapped>& run, QuadLines& q, WideLanes* ring, int a, int m0, int m1,
                          WideLanes* out)
{
    const int span = run.span;
    const int mask = run.mask;
    WideLanes* g = ring;
    WideLanes* f = ring + mask + 1;
    WideLanes* s = ring + 2 * (mask + 1);
    const auto at = [mask](WideLanes* r, int index) -> WideLanes& { return r[index & mask]; };
    __m256i sa = __m256i(q.sums[0]);
    __m256i sb = __m256i(q.sums[1]);
    __m256i sc = __m256i(q.sums[2]);
    int m = m0;
    // Filling the boxes: each starts its sum once its first window is in.
    for (; m < m1 && m <= 3 * span; ++m) {
        const __m256i gm = gatherAt(run, q, a, m);
        at(g, m) = WideLanes(gm);
        WideLanes* stageIn[3] = {g, f, s};
        __m256i* sums[3] = {&sa, &sb, &sc};
        for (int stage = 0; stage < 3; ++stage) {
            const int e = m - (stage + 1) * span;
            if (e < 0)
                break;
            WideLanes* in = stageIn[stage];
            __m256i& sum = *sums[stage];
            if (e == 0) {
                sum = _mm256_setzero_si256();
                for (int k = 1; k < span; ++k)
                    sum = _mm256_add_epi16(sum, __m256i(at(in, k)));
            } else {
                sum = _mm256_add_epi16(sum, _mm256_sub_epi16(__m256i(at(in, e + span - 1)), __m256i(at(in, e))));
            }
            const __m256i value =
                weighWide(sum, _mm256_add_epi16(__m256i(at(in, e)), __m256i(at(in, e + span))), run.weights);
            if (stage < 2)
                at(stageIn[stage + 1], e) = WideLanes(value);
            else
                out[m - m0] = WideLanes(value);
        }
    }
    // Every box running: each new value moves all three on by one.
    for (; m < m1; ++m) {
        const __m256i gm = gatherAt(run, q, a, m);
        at(g, m) = WideLanes(gm);
        const __m256i gOld = __m256i(at(g, m - span));
        sa = _mm256_add_epi16(sa, _mm256_sub_epi16(__m256i(at(g, m - 1)), gOld));
        const __m256i fm = weighWide(sa, _mm256_add_epi16(gOld, gm), run.weights);
        at(f, m - span) = WideLanes(fm);
        const __m256i fOld = __m256i(at(f, m - 2 * span));
        sb = _mm256_add_epi16(sb, _mm256_sub_epi16(__m256i(at(f, m - span - 1)), fOld));
        const __m256i sm = weighWide(sb, _mm256_add_epi16(fOld, fm), run.weights);
        at(s, m - 2 * span) = WideLanes(sm);
        const __m256i sOld = __m256i(at(s, m - 3 * span));
        sc = _mm256_add_epi16(sc, _mm256_sub_epi16(__m256i(at(s, m - 2 * span - 1)), sOld));
        out[m - m0] = WideLanes(weighWide(sc, _mm256_add_epi16(sOld, sm), run.weights));
    }
    q.sums[0] = WideLanes(sa);
    q.sums[1] = WideLanes(sb);
    q.sums[2] = WideLanes(sc);
}

// Writes the quad's four results at result column i from its lines (upper) and the line before
// them, the last of `before`.
template <bool swapped>
PAL_WIDE_INLINE void storeQuad(const QuadGroupRun<swapped>& run, const QuadLines& q, int i, __m256i upper,
                               __m256i before)
{
    if (i < q.any.first || i >= q.any.second)
        return;
    // Lines j - 1 (the last of the quad before), j, j + 1 and j + 2.
    const __m256i lower = _mm256_alignr_epi8(upper, _mm256_permute2x128_si256(before, upper, 0x21), 8);
    const __m256i bytes =
        fixedResultFour(upper, lower, __m128i(run.parts[std::size_t(i + run.shear.padding)]), run.w);
    const int row = q.j + run.shear.resultShift()[i] - run.shear.top;
    const PixelView& view = run.target.view;
    const bool allFour = i >= q.all.first && i < q.all.second;
    if constexpr (swapped) {
        if (allFour) {
            // Rows j to j + 3 are neighbouring pixels of picture row i.
            const __m128i four = _mm_unpacklo_epi64(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(view.row(i) + 4 * qsizetype(row)), four);
            return;
        }
    }
    if (!swapped && allFour) {
        // Straight from the registers: words taken out through memory first wait for their own
        // stores there.
        const __m128i low = _mm256_castsi256_si128(bytes);
        const __m128i high = _mm256_extracti128_si256(bytes, 1);
        const qsizetype stride = view.bytesPerLine;
        std::uint8_t* p = view.row(row) + 4 * qsizetype(i);
        _mm_storeu_si32(p, low);
        _mm_storeu_si32(p + stride, _mm_srli_si128(low, 4));
        _mm_storeu_si32(p + 2 * stride, high);
        _mm_storeu_si32(p + 3 * stride, _mm_srli_si128(high, 4));
        return;
    }
    const std::uint32_t words[4] = {std::uint32_t(_mm256_extract_epi32(bytes, 0)),
                                    std::uint32_t(_mm256_extract_epi32(bytes, 1)),
                                    std::uint32_t(_mm256_extract_epi32(bytes, 4)),
                                    std::uint32_t(_mm256_extract_epi32(bytes, 5))};
    for (int k = 0; k < 4; ++k)
        if (i >= q.rows[k].first && i < q.rows[k].second)
            run.target.store(i, row + k, words[k]);
}

// Asks for the picture rows the group reads over padded columns [mFrom, mTo) and the result rows
// it writes from them: the lines run across rows, which the processor's own prefetching doesn't
// follow.
template <bool swapped>
PAL_WIDE_INLINE void prefetchBlock(const QuadGroupRun<swapped>& run, int firstLine, int lastLine, int a, int mFrom,
                                   int mTo)
{
    const Shear& shear = run.shear;
    const int u0 = shear.u0 - shear.padding + a;
    const int uCount = run.source.uCount();
    const int vCount = run.source.vCount();
    for (const int m : {mFrom, mTo - 1}) {
        const int column = a + m;
        const int u = u0 + m;
        if (u < 0 || u >= uCount)
            continue;
        const int vFirst = std::max(firstLine + shear.shift[std::size_t(column)], 0);
        const int vLast = std::min(lastLine + shear.shift[std::size_t(column)] + 1, vCount - 1);
        // Steep lines read along picture rows: one request a cache line.
        const std::uint8_t* at = run.source.view.data + qsizetype(u) * run.source.uStride();
        for (qsizetype v = vFirst; v <= vLast; v += swapped ? 16 : 1)
            _mm_prefetch(reinterpret_cast<const char*>(at + v * run.source.vStride()), _MM_HINT_T0);
    }
    // The results of the columns the block finishes.
    const PixelView& out = run.target.view;
    const int resultHeight = swapped ? out.width : out.height;
    for (const int m : {mFrom - 3 * run.span, mTo - 1 - 3 * run.span}) {
        const int i = a + m;
        if (i < 0 || i >= shear.width)
            continue;
        const int rowFirst = std::max(firstLine + shear.resultShift()[i] - shear.top, 0);
        const int rowLast = std::min(lastLine + shear.resultShift()[i] - shear.top, resultHeight - 1);
        for (int row = rowFirst; row <= rowLast; row += swapped ? 16 : 1)
            _mm_prefetch(reinterpret_cast<const char*>(swapped ? out.row(i) + 4 * qsizetype(row) : out.row(row) + 4 * qsizetype(i)),
                         _MM_HINT_ET0);
    }
}

// Quads [first, first + count): their lines blurred and, with `store`, their results written;
// `run.last` then holds the last quad's lines wherever a following quad needs them.
template <bool swapped>
PAL_WIDE void blurQuadGroup(QuadGroupRun<swapped>& run, int first, int count, int lineEnd, bool store)
{
    const Shear& shear = run.shear;
    QuadLines quads[quadsPerGroup];
    std::pair<int, int> columns{0, 0};
    for (int n = 0; n < count; ++n) {
        QuadLines& q = quads[n];
        const int index = 4 * (first + n);
        q.j = shear.firstLine + index;
        const auto needed = spanOfFour(q.j, [&](int line) { return shear.neededFor(line); });
        if (needed.first < needed.second)
            columns = columns.first < columns.second
                          ? std::pair{std::min(columns.first, needed.first), std::max(columns.second, needed.second)}
                          : needed;
        for (int k = 0; k < 4; ++k)
            q.rows[k] = store && index + k < lineEnd ? shear.columnsFor(q.j + k, shear.top, shear.bottom)
                                                     : std::pair{0, 0};
        q.any = spanOfFour(0, [&](int k) { return q.rows[k]; });
        q.all = q.any;
        for (const auto& [from, to] : q.rows) {
            q.all.first = std::max(q.all.first, from);
            q.all.second = std::min(q.all.second, to);
        }
    }
    const auto [a, b] = columns;
    if (a >= b)
        return;
    const int paddedCount = b - a + 2 * shear.padding;
    for (int n = 0; n < count; ++n)
        quads[n].inside = shear.inside(quads[n].j, a, b, run.source.uCount(), run.source.vCount(), 4);
    const int ringSize = run.mask + 1;
    for (int m0 = 0; m0 < paddedCount; m0 += columnsPerBlock) {
        const int m1 = std::min(m0 + columnsPerBlock, paddedCount);
        if (m1 < paddedCount)
            prefetchBlock(run, quads[0].j, quads[count - 1].j + 3, a, m1, std::min(m1 + columnsPerBlock, paddedCount));
        for (int n = 0; n < count; ++n) {
            WideLanes* out = run.outputs.data() + columnsPerBlock * n;
            if (run.box.whole == 0)
                advanceQuadShort(run, quads[n], a, m0, m1, out);
            else
                advanceQuad(run, quads[n], run.rings.data() + 3 * ringSize * n, a, m0, m1, out);
        }
        // Results from result column a on, once the last box gives them.
        for (int m = std::max(m0, 3 * run.span); m < m1; ++m) {
            const int i = a + m - 3 * run.span;
            const int k = m - m0;
            __m256i before = __m256i(run.last[std::size_t(i)]);
            for (int n = 0; n < count; ++n) {
                const __m256i upper = __m256i(run.outputs[std::size_t(columnsPerBlock * n + k)]);
                if (store)
                    storeQuad(run, quads[n], i, upper, before);
                before = upper;
            }
            run.last[std::size_t(i)] = WideLanes(before);
        }
    }
}

// Quads [quadBegin, quadEnd) of lines: a range of lines is cut only at multiples of four.
template <bool swapped>
PAL_WIDE void blurQuadRange(const Source<swapped>& source, const Target<swapped>& target, const Shear& shear,
                            const Box& box, const FixedWeights& w, const std::vector<Lanes>& parts, int quadBegin,
                            int quadEnd)
{
    const int span = 2 * box.reach();
    int ringSize = 1;
    while (ringSize < span + 1)
        ringSize *= 2;
    QuadGroupRun<swapped> run{source,
                              target,
                              shear,
                              box,
                              w,
                              parts.data(),
                              {wide(w.whole), wide(w.edge), wide(w.centre)},
                              span,
                              ringSize - 1,
                              WideBuffer(3 * ringSize * quadsPerGroup),
                              WideBuffer(columnsPerBlock * quadsPerGroup),
                              WideBuffer(shear.width)};
    const int lineEnd = std::min(4 * quadEnd, shear.lineCount);
    // The quad before the range, for its last line only.
    blurQuadGroup(run, quadBegin - 1, 1, lineEnd, false);
    for (int first = quadBegin; first < quadEnd; first += quadsPerGroup)
        blurQuadGroup(run, first, std::min(quadsPerGroup, quadEnd - first), lineEnd, true);
}

template <bool swapped>
void blurLineQuads(const Source<swapped>& source, const Target<swapped>& target, const Shear& shear, const Box& box)
{
    const FixedWeights weights = makeFixedWeights(box);
    std::vector<Lanes> parts(static_cast<std::size_t>(shear.paddedWidth));
    for (int i = 0; i < shear.paddedWidth; ++i)
        parts[std::size_t(i)] = fixedPart(shear.part[std::size_t(i)]);
    const double workPerLine =
        double(shear.width) * (shear.bottom - shear.top + 1) / shear.lineCount + 2.0 * shear.padding;
    parallelFor((shear.lineCount + 3) / 4, 4.0 * workPerLine, [&](int quadBegin, int quadEnd) {
        blurQuadRange(source, target, shear, box, weights, parts, quadBegin, quadEnd);
    });
}
#undef PAL_WIDE
#undef PAL_WIDE_INLINE
#endif
#endif

template <bool swapped>
void blur(const Source<swapped>& source, const Target<swapped>& target, QRect region, double slope,
          double reachAlongU)
{
    const Box box = makeBox(reachAlongU / boxPasses);
    const Shear shear(region, slope, boxPasses * box.reach());
#if defined(__SSE2__)
    if (box.whole <= fixedMaxWhole) {
#if defined(__x86_64__)
        if (wideVectorsAvailable()) {
            blurLineQuads(source, target, shear, box);
            return;
        }
#endif
        blurLinePairs(source, target, shear, box);
        return;
    }
#endif
    blurLines(source, target, shear, box);
}

} // namespace

QImage motionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect regionOfInterest)
{
    return motionBlur(source, radius, angle, mode, regionOfInterest, {});
}

QImage motionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect regionOfInterest, QImage reuse)
{
    // Every result pixel is written below, each by the one line that lands on it.
    auto [input, region, result] =
        detail::prepareRegionOutput(source, regionOfInterest, detail::Clear::freshOnly, std::move(reuse));
    if (input.isNull() || result.isNull())
        return result;
    if (!(radius > 0.0) || !std::isfinite(angle)) {
        // No blur: along rows with nothing to average, which copies the region exactly.
        radius = 0.0;
        angle = 0.0;
    }
    radius = std::min(radius, maxRadius);
    const double dx = std::cos(angle);
    const double dy = -std::sin(angle); // image rows grow downwards
    const bool steep = std::abs(dy) > std::abs(dx);
    const QRect along = steep ? QRect(region.y(), region.x(), region.height(), region.width()) : region;
    const double slope = steep ? dx / dy : dy / dx;
    const double reachAlongU = std::max(radius, 0.0) * (steep ? std::abs(dy) : std::abs(dx));
    if (steep)
        blur(Source<true>{pixelView(std::as_const(input)), mode}, Target<true>{pixelView(result)}, along, slope,
                  reachAlongU);
    else
        blur(Source<false>{pixelView(std::as_const(input)), mode}, Target<false>{pixelView(result)}, along,
                  slope, reachAlongU);
    return result;
}

} // namespace pal::imageops
