#include "render/imageops/GaussianBlur.h"

#include "platform/image/ImageBuffer.h"
#include "render/imageops/ParallelRows.h"
#include "render/imageops/PixelLoop.h"
#include "render/imageops/PixelMath.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace pal::imageops {
namespace {

using detail::Vec4;

// σ on the reduced grid: below this the sampled kernel gets coarse and the bilinear return
// step shows; above it the reduced grid is finer than it needs to be.
constexpr double gridSigmaTarget = 3.0;
// Larger σ are treated as this: far beyond any picture we blur, and it keeps the cell
// arithmetic well inside int.
constexpr double maxSigma = 4096.0;
// Kernel taps reach this many σ each side; the weight left out is below 1e-4.
constexpr double kernelReachSigmas = 4.0;

struct Plan {
    int factor = 1;
    double gridSigma = 0.0;
    int reach = 0;               // kernel radius in grid cells
    std::vector<float> weights;  // weights[0..reach], symmetric, summing to 1 over ±reach
};

// Variance the bilinear return from a grid of the factor adds, averaged over pixel phases.
double upsampleVariance(int factor)
{
    if (factor <= 1)
        return 0.0;
    double sum = 0.0;
    double weightSum = 0.0;
    const double centre = factor + (factor - 1) / 2.0; // centre of cell 1 in pixels
    for (int x = 0; x < 3 * factor; ++x) {
        const double u = (x + 0.5) / factor - 0.5;
        const double weight = std::max(0.0, 1.0 - std::abs(u - 1.0));
        sum += weight * (x - centre) * (x - centre);
        weightSum += weight;
    }
    return sum / weightSum;
}

Plan makePlan(double sigma)
{
    Plan plan;
    if (!(sigma > 0.0)) {
        plan.weights = {1.0f};
        return plan;
    }
    sigma = std::min(sigma, maxSigma);
    plan.factor = std::max(1, int(std::floor(sigma / gridSigmaTarget)));
    const double f = plan.factor;
    const double lost = (f * f - 1.0) / 12.0 + upsampleVariance(plan.factor);
    plan.gridSigma = std::sqrt(std::max(sigma * sigma - lost, 0.25 * f * f)) / f;
    plan.reach = std::max(1, int(std::ceil(kernelReachSigmas * plan.gridSigma)));
    std::vector<double> raw(std::size_t(plan.reach) + 1);
    double total = 0.0;
    for (int k = 0; k <= plan.reach; ++k) {
        raw[std::size_t(k)] = std::exp(-0.5 * k * k / (plan.gridSigma * plan.gridSigma));
        total += k == 0 ? raw[0] : 2.0 * raw[std::size_t(k)];
    }
    for (double w : raw)
        plan.weights.push_back(float(w / total));
    return plan;
}

// Grid coordinate of a pixel centre: cell k covers pixels [k·f, (k+1)·f).
double gridCoordinate(int pixel, int factor) { return (pixel + 0.5) / factor - 0.5; }

// Reading the source: sums of runs inside a row, and single pixels.
struct ImageSource {
    using Pixel = Vec4;
    ConstPixelView view;
    int width() const { return view.width; }
    int height() const { return view.height; }
    Pixel at(int x, int y) const { return detail::loadPixel(view.row(y) + 4 * x); }
    Pixel sumRun(int y, int x0, int x1) const
    {
        const std::uint8_t* p = view.row(y) + 4 * x0;
        std::uint32_t b = 0, g = 0, r = 0, a = 0;
        for (int x = x0; x < x1; ++x, p += 4) {
            b += p[0];
            g += p[1];
            r += p[2];
            a += p[3];
        }
        return Vec4{float(b), float(g), float(r), float(a)};
    }
};

struct PlaneSource {
    using Pixel = float;
    const FloatPlane* plane;
    int width() const { return plane->width; }
    int height() const { return plane->height; }
    Pixel at(int x, int y) const { return plane->at(x, y); }
    Pixel sumRun(int y, int x0, int x1) const
    {
        const float* p = &plane->values[std::size_t(y) * std::size_t(plane->width)];
        float sum = 0.0f;
        for (int x = x0; x < x1; ++x)
            sum += p[x];
        return sum;
    }
};

template <class Pixel>
struct Grid {
    int width = 0;
    int height = 0;
    std::vector<Pixel> data;
    Grid(int w, int h) : width(w), height(h), data(std::size_t(w) * std::size_t(h), Pixel{}) {}
    Pixel* row(int y) { return data.data() + std::size_t(y) * std::size_t(width); }
    const Pixel* row(int y) const { return data.data() + std::size_t(y) * std::size_t(width); }
};

// The region in grid cells: cells [first, first + count) are read, the blurred values exist for
// cells [first + reach, first + count - reach).
struct Span {
    int first = 0;
    int count = 0;
};

Span cellSpan(int begin, int end, const Plan& plan)
{
    const int lowest = int(std::floor(gridCoordinate(begin, plan.factor)));
    const int highest = int(std::floor(gridCoordinate(end - 1, plan.factor))) + 1;
    return {lowest - plan.reach, highest - lowest + 1 + 2 * plan.reach};
}

// Sum of source row y over pixels [x0, x1), with the edge mode outside the source.
template <class Source>
typename Source::Pixel rowRunSum(const Source& source, int y, int x0, int x1, EdgeMode mode)
{
    using Pixel = typename Source::Pixel;
    Pixel sum{};
    const int inside0 = std::max(x0, 0);
    const int inside1 = std::min(x1, source.width());
    if (inside0 < inside1)
        sum += source.sumRun(y, inside0, inside1);
    if (mode == EdgeMode::clamp) {
        if (x0 < 0)
            sum += source.at(0, y) * float(std::min(x1, 0) - x0);
        if (x1 > source.width())
            sum += source.at(source.width() - 1, y) * float(x1 - std::max(x0, source.width()));
    }
    return sum;
}

// Area-averaged grid cells, blurred along rows: one output row per grid row.
template <class Source>
Grid<typename Source::Pixel> reduceAndBlurRows(const Source& source, EdgeMode mode, const Plan& plan,
                                              Span columns, Span rows)
{
    using Pixel = typename Source::Pixel;
    const int f = plan.factor;
    const int reach = plan.reach;
    Grid<Pixel> out(columns.count - 2 * reach, rows.count);
    const float cellScale = 1.0f / float(f * f);
    parallelFor(rows.count, double(columns.count) * f * f, [&](int begin, int end) {
        std::vector<Pixel> cells(std::size_t(columns.count));
        for (int j = begin; j < end; ++j) {
            std::fill(cells.begin(), cells.end(), Pixel{});
            const int y0 = (rows.first + j) * f;
            for (int y = y0; y < y0 + f; ++y) {
                int sourceY = y;
                if (y < 0 || y >= source.height()) {
                    if (mode == EdgeMode::transparent)
                        continue;
                    sourceY = std::clamp(y, 0, source.height() - 1);
                }
                for (int i = 0; i < columns.count; ++i) {
                    const int x0 = (columns.first + i) * f;
                    cells[std::size_t(i)] += rowRunSum(source, sourceY, x0, x0 + f, mode);
                }
            }
            const float* w = plan.weights.data();
            Pixel* target = out.row(j);
            for (int i = 0; i < out.width; ++i) {
                const Pixel* c = cells.data() + i + reach;
                Pixel sum = c[0] * w[0];
                for (int k = 1; k <= reach; ++k)
                    sum += (c[-k] + c[k]) * w[k];
                target[i] = sum * cellScale;
            }
        }
    });
    return out;
}

// One row of the column blur: out = Σ w·rows around grid row y + reach.
template <class Pixel>
void blurColumnsRow(const Grid<Pixel>& rowsBlurred, const Plan& plan, int y, Pixel* out)
{
    const int reach = plan.reach;
    const float* w = plan.weights.data();
    const Pixel* centre = rowsBlurred.row(y + reach);
    for (int i = 0; i < rowsBlurred.width; ++i)
        out[i] = centre[i] * w[0];
    for (int k = 1; k <= reach; ++k) {
        const Pixel* above = rowsBlurred.row(y + reach - k);
        const Pixel* below = rowsBlurred.row(y + reach + k);
        for (int i = 0; i < rowsBlurred.width; ++i)
            out[i] += (above[i] + below[i]) * w[k];
    }
}

// Writes blurred values into the result: pixels for images, samples for planes.
struct ImageSink {
    PixelView view;
    void store(int x, int y, Vec4 value) const { detail::storePixel(view.row(y) + 4 * x, value); }
};
struct PlaneSink {
    FloatPlane* plane;
    void store(int x, int y, float value) const { plane->at(x, y) = value; }
};

// Blurs the region; result row y goes to sink row y + sinkRow.
template <class Source, class Sink>
void blurRegion(const Source& source, const Plan& plan, EdgeMode mode, QRect region, const Sink& sink, int sinkRow)
{
    using Pixel = typename Source::Pixel;
    const Span columns = cellSpan(region.left(), region.left() + region.width(), plan);
    const Span rows = cellSpan(region.top(), region.top() + region.height(), plan);
    const Grid<Pixel> rowsBlurred = reduceAndBlurRows(source, mode, plan, columns, rows);
    const int firstColumn = columns.first + plan.reach;
    const int firstRow = rows.first + plan.reach;

    if (plan.factor == 1) {
        // Grid cells are pixels: the column blur writes the result directly.
        parallelFor(region.height(), double(region.width()) * (2 * plan.reach + 1), [&](int begin, int end) {
            std::vector<Pixel> line(std::size_t(rowsBlurred.width));
            for (int y = begin; y < end; ++y) {
                blurColumnsRow(rowsBlurred, plan, region.top() + y - firstRow, line.data());
                const Pixel* values = line.data() + (region.left() - firstColumn);
                for (int x = 0; x < region.width(); ++x)
                    sink.store(x, y + sinkRow, values[x]);
            }
        });
        return;
    }

    Grid<Pixel> blurred(rowsBlurred.width, rows.count - 2 * plan.reach);
    parallelFor(blurred.height, double(blurred.width) * (2 * plan.reach + 1), [&](int begin, int end) {
        for (int y = begin; y < end; ++y)
            blurColumnsRow(rowsBlurred, plan, y, blurred.row(y));
    });

    // Back to pixels: bilinear between the two nearest cell centres.
    struct Tap {
        int cell = 0;
        float t = 0.0f;
    };
    const auto taps = [&](int first, int count, int origin) {
        auto result = std::vector<Tap>(std::size_t(count));
        for (int p = 0; p < count; ++p) {
            const double u = gridCoordinate(first + p, plan.factor) - origin;
            const int cell = int(std::floor(u));
            result[std::size_t(p)] = {cell, float(u - cell)};
        }
        return result;
    };
    const std::vector<Tap> xTaps = taps(region.left(), region.width(), firstColumn);
    const std::vector<Tap> yTaps = taps(region.top(), region.height(), firstRow);
    parallelFor(region.height(), double(region.width()), [&](int begin, int end) {
        std::vector<Pixel> line(std::size_t(blurred.width));
        for (int y = begin; y < end; ++y) {
            const Tap ty = yTaps[std::size_t(y)];
            const Pixel* upper = blurred.row(ty.cell);
            const Pixel* lower = blurred.row(std::min(ty.cell + 1, blurred.height - 1));
            for (int i = 0; i < blurred.width; ++i)
                line[std::size_t(i)] = upper[i] + (lower[i] - upper[i]) * ty.t;
            for (int x = 0; x < region.width(); ++x) {
                const Tap tx = xTaps[std::size_t(x)];
                const Pixel left = line[std::size_t(tx.cell)];
                const Pixel right = line[std::size_t(std::min(tx.cell + 1, blurred.width - 1))];
                sink.store(x, y + sinkRow, left + (right - left) * tx.t);
            }
        }
    });
}

// At full resolution the row-blurred grid is as large as the region (16 bytes a pixel), so tall
// regions go in bands of rows; each band repeats only the kernel's reach above and below it.
constexpr int fullResolutionBandRows = 256;

template <class Source, class Sink>
void blur(const Source& source, double sigma, EdgeMode mode, QRect region, const Sink& sink)
{
    const Plan plan = makePlan(sigma);
    if (plan.factor > 1) {
        blurRegion(source, plan, mode, region, sink, 0);
        return;
    }
    for (int top = 0; top < region.height(); top += fullResolutionBandRows) {
        const int rows = std::min(fullResolutionBandRows, region.height() - top);
        blurRegion(source, plan, mode, QRect(region.left(), region.top() + top, region.width(), rows), sink, top);
    }
}

} // namespace

QImage gaussianBlur(const QImage& source, double sigma, EdgeMode mode, QRect regionOfInterest)
{
    // Every pixel is written, so the result starts uncleared.
    auto [input, region, result] = detail::prepareRegionOutput(source, regionOfInterest, detail::Clear::no);
    if (input.isNull() || result.isNull())
        return result;
    blur(ImageSource{pixelView(std::as_const(input))}, sigma, mode, region, ImageSink{pixelView(result)});
    return result;
}

FloatPlane gaussianBlur(const FloatPlane& source, double sigma, EdgeMode mode, QRect region)
{
    if (region.isNull())
        region = QRect(0, 0, source.width, source.height);
    if (region.isEmpty())
        return {};
    FloatPlane result = FloatPlane::filled(region.width(), region.height());
    if (source.width <= 0 || source.height <= 0)
        return result;
    blur(PlaneSource{&source}, sigma, mode, region, PlaneSink{&result});
    return result;
}

} // namespace pal::imageops
