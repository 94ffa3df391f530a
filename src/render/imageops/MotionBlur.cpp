#include "render/imageops/MotionBlur.h"

#include "platform/image/ImageBuffer.h"
#include "render/imageops/ParallelRows.h"
#include "render/imageops/PixelMath.h"

#include <cmath>
#include <vector>

namespace pal::imageops {
namespace {

using detail::Vec4;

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

// out[i] = box over in[i .. i + 2·reach]; out has count - 2·reach values.
void boxPass(const Vec4* in, int count, const Box& box, Vec4* out)
{
    const int reach = box.reach();
    const int outCount = count - 2 * reach;
    if (outCount <= 0)
        return;
    Vec4 sum{};
    for (int k = 1; k <= 2 * box.whole + 1; ++k)
        sum += in[k];
    const Vec4 edge = detail::splat(box.edge);
    const Vec4 norm = detail::splat(box.norm);
    for (int i = 0; i < outCount; ++i) {
        const int c = i + reach;
        out[i] = (sum + (in[c - reach] + in[c + reach]) * edge) * norm;
        sum += in[c + box.whole + 1] - in[c - box.whole];
    }
}

// The source seen along (u, v): u runs along the blur's main axis, v across it. For mostly
// horizontal blurs u = x and v = y; for steep ones the two are swapped.
struct Source {
    ConstPixelView view;
    bool swapped = false;
    EdgeMode mode = EdgeMode::clamp;

    Vec4 at(int u, int v) const
    {
        int x = swapped ? v : u;
        int y = swapped ? u : v;
        if (x < 0 || y < 0 || x >= view.width || y >= view.height) {
            if (mode == EdgeMode::transparent)
                return Vec4{};
            x = std::clamp(x, 0, view.width - 1);
            y = std::clamp(y, 0, view.height - 1);
        }
        return detail::loadPixel(view.row(y) + 4 * x);
    }
};

struct Target {
    PixelView view;
    bool swapped = false;
    void store(int u, int v, Vec4 value) const
    {
        const int x = swapped ? v : u;
        const int y = swapped ? u : v;
        detail::storePixel(view.row(y) + 4 * x, value);
    }
};

void blurLines(const Source& source, const Target& target, QRect region, double slope, double reachAlongU)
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
        std::vector<Vec4> pass(static_cast<std::size_t>(paddedWidth));
        std::vector<Vec4> current(static_cast<std::size_t>(width));
        std::vector<Vec4> previous(static_cast<std::size_t>(width));
        // Blurs line j over the result columns [a, b) into line[a..b).
        const auto blurLine = [&](int j, int a, int b, std::vector<Vec4>& line) {
            const int count = b - a + 2 * padding;
            for (int i = 0; i < count; ++i) {
                const std::size_t at = std::size_t(a + i);
                const int u = u0 - padding + a + i;
                const int v = j + shift[at];
                const float t = part[at];
                Vec4 value = source.at(u, v);
                if (t != 0.0f)
                    value += (source.at(u, v + 1) - value) * t;
                gathered[std::size_t(i)] = value;
            }
            boxPass(gathered.data(), count, box, pass.data());
            boxPass(pass.data(), count - 2 * box.reach(), box, gathered.data());
            boxPass(gathered.data(), count - 4 * box.reach(), box, line.data() + a);
        };
        // The result columns where line j lands on rows [rowFirst, rowLast]; shifts are
        // monotonic in u, so they form one run.
        const auto columnsFor = [&](int j, int rowFirst, int rowLast) {
            int a = width;
            int b = 0;
            for (int i = 0; i < width; ++i) {
                const int row = j + resultShift[i];
                if (row >= rowFirst && row <= rowLast) {
                    a = std::min(a, i);
                    b = i + 1;
                }
            }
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

QImage motionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect region)
{
    const QImage input = toImageFormat(source);
    if (region.isNull())
        region = input.rect();
    QImage result = makeImage(region.size());
    if (result.isNull() || input.isNull())
        return result;
    const double dx = std::cos(angle);
    const double dy = -std::sin(angle); // image rows grow downwards
    const bool steep = std::abs(dy) > std::abs(dx);
    const Source reader{pixelView(input), steep, mode};
    const Target writer{pixelView(result), steep};
    const QRect along = steep ? QRect(region.y(), region.x(), region.height(), region.width()) : region;
    const double slope = steep ? dx / dy : dy / dx;
    const double reachAlongU = std::max(radius, 0.0) * (steep ? std::abs(dy) : std::abs(dx));
    blurLines(reader, writer, along, slope, reachAlongU);
    return result;
}

} // namespace pal::imageops
