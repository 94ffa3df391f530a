#include "render/imageops/MotionBlur.h"

#include "platform/image/ImageBuffer.h"
#include "render/imageops/ParallelRows.h"
#include "render/imageops/PixelLoop.h"
#include "render/imageops/PixelMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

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
    Vec4 sum{};

    // The first output sums its window afresh.
    void start(const Box& box, Vec4 edge, Vec4 norm)
    {
        const int c = box.reach();
        sum = Vec4{};
        for (int k = c - box.whole; k <= c + box.whole; ++k)
            sum += in[k];
        out[0] = (sum + (in[c - box.reach()] + in[c + box.reach()]) * edge) * norm;
    }
    // Every later one moves the window by a pixel.
    void step(int e, const Box& box, Vec4 edge, Vec4 norm)
    {
        const int c = e + box.reach();
        sum += in[c + box.whole] - in[c - box.whole - 1];
        out[e] = (sum + (in[e] + in[c + box.reach()]) * edge) * norm;
    }
};

// The boxes run as one stream, so that their running sums (each a chain of dependent adds)
// overlap instead of following one another: once the stream is full, every input value moves
// all three boxes on by one. Writes count - 2·boxPasses·reach values.
void boxChain(const Vec4* in, int count, const Box& box, Vec4* first, Vec4* second, Vec4* out)
{
    static_assert(boxPasses == 3);
    const int span = 2 * box.reach();
    const Vec4 edge = detail::splat(box.edge);
    const Vec4 norm = detail::splat(box.norm);
    BoxStage a{in, first, {}};
    BoxStage b{first, second, {}};
    BoxStage c{second, out, {}};
    // Input m completes output m - span of the first box, m - 2·span of the second and
    // m - 3·span of the third.
    a.start(box, edge, norm);
    for (int m = span + 1; m < 2 * span; ++m)
        a.step(m - span, box, edge, norm);
    a.step(span, box, edge, norm);
    b.start(box, edge, norm);
    for (int m = 2 * span + 1; m < 3 * span; ++m) {
        a.step(m - span, box, edge, norm);
        b.step(m - 2 * span, box, edge, norm);
    }
    a.step(2 * span, box, edge, norm);
    b.step(span, box, edge, norm);
    c.start(box, edge, norm);
    for (int m = 3 * span + 1; m < count; ++m) {
        a.step(m - span, box, edge, norm);
        b.step(m - 2 * span, box, edge, norm);
        c.step(m - 3 * span, box, edge, norm);
    }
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
};

template <bool swapped>
void blurLines(const Source<swapped>& source, const Target<swapped>& target, QRect region, double slope,
               double reachAlongU)
{
    // region is in (u, v): left/width along u, top/height along v.
    const Box box = makeBox(reachAlongU / boxPasses);
    const int padding = boxPasses * box.reach();
    const int u0 = region.left();
    const int width = region.width();
    const int paddedWidth = width + 2 * padding;
    std::vector<int> shift(static_cast<std::size_t>(paddedWidth));
    std::vector<float> part(static_cast<std::size_t>(paddedWidth));
    for (int i = 0; i < paddedWidth; ++i) {
        const double offset = slope * double(u0 - padding + i);
        const double whole = std::floor(offset);
        shift[std::size_t(i)] = int(whole);
        part[std::size_t(i)] = float(offset - whole);
    }
    // Shifts over the result's own columns.
    const int* resultShift = shift.data() + padding;
    const float* resultPart = part.data() + padding;
    int lowest = resultShift[0];
    int highest = resultShift[0];
    for (int i = 0; i < width; ++i) {
        lowest = std::min(lowest, resultShift[i]);
        highest = std::max(highest, resultShift[i]);
    }
    const int top = region.top();
    const int bottom = region.top() + region.height() - 1;
    // Result pixel (u, v) takes line v - shift and the line before it.
    const int firstLine = top - highest;
    const int lastLine = bottom - lowest;
    const int lineCount = lastLine - firstLine + 1;

    const double workPerLine = double(width) * region.height() / lineCount + 2.0 * padding;
    parallelFor(lineCount, workPerLine, [&](int begin, int end) {
        std::vector<Vec4> gathered(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> first(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> second(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> current(static_cast<std::size_t>(width));
        std::vector<Vec4> previous(static_cast<std::size_t>(width));
        // Blurs line j over the result columns [a, b) into line[a..b).
        const qsizetype uStride = source.uStride();
        const qsizetype vStride = source.vStride();
        const auto blurLine = [&](int j, int a, int b, std::vector<Vec4>& line) {
            const int count = b - a + 2 * padding;
            const int uFirst = u0 - padding + a;
            const unsigned uCount = unsigned(source.uCount());
            const unsigned vLast = unsigned(source.vCount() - 1);
            // Through the edge mode where the line leaves the source; where it is inside (its
            // shifts are monotonic, so the ends of a stretch bound it) without edge checks, the step
            // across rows taken even where it is 0, which adds nothing.
            const auto gatherChecked = [&](int from, int to) {
                for (int i = from; i < to; ++i) {
                    const std::size_t at = std::size_t(a + i);
                    const int u = uFirst + i;
                    const int v = j + shift[at];
                    const float t = part[at];
                    if (unsigned(u) < uCount && unsigned(v) < vLast) {
                        const std::uint8_t* p = source.view.data + u * uStride + v * vStride;
                        Vec4 value = detail::loadPixel(p);
                        if (t != 0.0f)
                            value += (detail::loadPixel(p + vStride) - value) * t;
                        gathered[std::size_t(i)] = value;
                        continue;
                    }
                    Vec4 value = source.at(u, v);
                    if (t != 0.0f)
                        value += (source.at(u, v + 1) - value) * t;
                    gathered[std::size_t(i)] = value;
                }
            };
            const int inFrom = std::clamp(-uFirst, 0, count);
            const int inTo = std::clamp(int(uCount) - uFirst, inFrom, count);
            const int vEnds[2] = {j + shift[std::size_t(a + inFrom)], j + shift[std::size_t(a + std::max(inTo - 1, inFrom))]};
            if (inFrom < inTo && unsigned(std::min(vEnds[0], vEnds[1])) < vLast
                && unsigned(std::max(vEnds[0], vEnds[1])) < vLast) {
                gatherChecked(0, inFrom);
                const std::uint8_t* base = source.view.data + qsizetype(uFirst) * uStride + qsizetype(j) * vStride;
                const int* lineShift = shift.data() + a;
                const float* linePart = part.data() + a;
                for (int i = inFrom; i < inTo; ++i) {
                    const std::uint8_t* p = base + qsizetype(i) * uStride + qsizetype(lineShift[i]) * vStride;
                    const Vec4 value = detail::loadPixel(p);
                    gathered[std::size_t(i)] = value + (detail::loadPixel(p + vStride) - value) * linePart[i];
                }
                gatherChecked(inTo, count);
            } else {
                gatherChecked(0, count);
            }
            boxChain(gathered.data(), count, box, first.data(), second.data(), line.data() + a);
        };
        // The result columns where line j lands on rows [rowFirst, rowLast]; shifts are
        // monotonic in u, so they form one run.
        const bool rising = slope >= 0.0;
        const auto columnsFor = [&](int j, int rowFirst, int rowLast) {
            const int* first = resultShift;
            const int* last = resultShift + width;
            const auto before = [&](int limit) {
                // Columns whose row comes before the limit (in the direction rows move along u).
                return rising ? std::partition_point(first, last, [&](int s) { return j + s < limit; })
                              : std::partition_point(first, last, [&](int s) { return j + s > limit; });
            };
            const int a = int((rising ? before(rowFirst) : before(rowLast)) - first);
            const int b = int((rising ? before(rowLast + 1) : before(rowFirst - 1)) - first);
            return std::pair{a, b};
        };
        const auto computeLine = [&](int j, std::vector<Vec4>& line) {
            // Line j is needed for rows j + shift (as the upper line) and j + shift + 1 (as the
            // line before the next one).
            const auto [a, b] = columnsFor(j, top - 1, bottom);
            if (a < b)
                blurLine(j, a, b, line);
        };
        computeLine(firstLine + begin - 1, previous);
        for (int index = begin; index < end; ++index) {
            const int j = firstLine + index;
            computeLine(j, current);
            const auto [a, b] = columnsFor(j, top, bottom);
            for (int i = a; i < b; ++i) {
                const int row = j + resultShift[i];
                const Vec4 upper = current[std::size_t(i)];
                const Vec4 lower = previous[std::size_t(i)];
                // The result pixel sits part[i] below line j and 1 - part[i] above line j - 1.
                const float t = resultPart[i];
                target.store(u0 + i - region.left(), row - region.top(), upper + (lower - upper) * t);
            }
            std::swap(current, previous);
        }
    });
}

} // namespace

QImage motionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect regionOfInterest)
{
    // Clearing first measured faster than leaving fresh pages to the writes below.
    auto [input, region, result] = detail::prepareRegionOutput(source, regionOfInterest, detail::Clear::yes);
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
        blurLines(Source<true>{pixelView(std::as_const(input)), mode}, Target<true>{pixelView(result)}, along, slope,
                  reachAlongU);
    else
        blurLines(Source<false>{pixelView(std::as_const(input)), mode}, Target<false>{pixelView(result)}, along,
                  slope, reachAlongU);
    return result;
}

} // namespace pal::imageops
