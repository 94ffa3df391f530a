#include "imageops/GaussianBlur.h"

#include "platform/image/ImageBuffer.h"
#include "imageops/ParallelRows.h"
#include "imageops/PixelLoop.h"
#include "imageops/PixelMath.h"

#include <array>
#include <cmath>
#include <memory>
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

// Blurs the region on a grid reduced by the plan's factor (2 or more).
template <class Source, class Sink>
void blurRegion(const Source& source, const Plan& plan, EdgeMode mode, QRect region, const Sink& sink)
{
    using Pixel = typename Source::Pixel;
    const Span columns = cellSpan(region.left(), region.left() + region.width(), plan);
    const Span rows = cellSpan(region.top(), region.top() + region.height(), plan);
    const Grid<Pixel> rowsBlurred = reduceAndBlurRows(source, mode, plan, columns, rows);
    const int firstColumn = columns.first + plan.reach;
    const int firstRow = rows.first + plan.reach;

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
                sink.store(x, y, left + (right - left) * tx.t);
            }
        }
    });
}

// --- Recursive filtering ---------------------------------------------------------------------
//
// A sampled kernel costs 8σ taps a pixel. Deriche's fourth-order recursive approximation of the
// Gaussian costs the same few multiplications whatever σ is: a causal and an anticausal filter along
// each line, summed. Its error is well under one level of an 8-bit picture from σ = 1 on. Here it
// blurs the half-resolution cells below; at full resolution the short sampled kernels of σ < 2.5 are
// as fast.

// Lines are run this many σ past the region on both sides, so that where the line is cut off no
// longer shows in the region (the filters' memory fades like e^(-1.7 n / σ)).
constexpr double recursiveMarginSigmas = 6.0;

struct RecursivePlan {
    std::array<float, 4> causal{};     // applied to x[n], x[n-1], x[n-2], x[n-3]
    std::array<float, 4> anticausal{}; // applied to x[n+1] ... x[n+4]
    std::array<float, 4> feedback{};   // applied to y[n∓1] ... y[n∓4]
    // Each filter's output for a constant input of 1, to start a line as if it went on unchanged.
    float causalSteady = 0.0f;
    float anticausalSteady = 0.0f;
    int margin = 0;
};

RecursivePlan makeRecursivePlan(double sigma)
{
    // Deriche's fit of the Gaussian by two damped cosines.
    constexpr double a0 = 1.680, a1 = 3.735, b0 = 1.783, b1 = 1.723;
    constexpr double w0 = 0.6318, w1 = 1.997, c0 = -0.6803, c1 = -0.2598;
    const double s = sigma;
    const double e0 = std::exp(-b0 / s), e1 = std::exp(-b1 / s);
    const double cos0 = std::cos(w0 / s), sin0 = std::sin(w0 / s);
    const double cos1 = std::cos(w1 / s), sin1 = std::sin(w1 / s);

    const double n0 = a0 + c0;
    const double n1 = e1 * (c1 * sin1 - (c0 + 2 * a0) * cos1) + e0 * (a1 * sin0 - (2 * c0 + a0) * cos0);
    const double n2 = 2 * e0 * e1 * ((a0 + c0) * cos1 * cos0 - a1 * cos1 * sin0 - c1 * cos0 * sin1) + c0 * e0 * e0
                      + a0 * e1 * e1;
    const double n3 = e1 * e0 * e0 * (c1 * sin1 - c0 * cos1) + e0 * e1 * e1 * (a1 * sin0 - a0 * cos0);
    const double d4 = e0 * e0 * e1 * e1;
    const double d3 = -2 * cos0 * e0 * e1 * e1 - 2 * cos1 * e1 * e0 * e0;
    const double d2 = 4 * cos1 * cos0 * e0 * e1 + e1 * e1 + e0 * e0;
    const double d1 = -2 * e1 * cos1 - 2 * e0 * cos0;
    const std::array<double, 4> n{n0, n1, n2, n3};
    const std::array<double, 4> d{d1, d2, d3, d4};
    const std::array<double, 4> m{n1 - d1 * n0, n2 - d2 * n0, n3 - d3 * n0, -d4 * n0};

    // Scaled so that the two filters together keep a constant exactly.
    const double poles = 1 + d1 + d2 + d3 + d4;
    const double causalGain = (n[0] + n[1] + n[2] + n[3]) / poles;
    const double anticausalGain = (m[0] + m[1] + m[2] + m[3]) / poles;
    const double scale = 1.0 / (causalGain + anticausalGain);

    RecursivePlan plan;
    for (std::size_t k = 0; k < 4; ++k) {
        plan.causal[k] = float(n[k] * scale);
        plan.anticausal[k] = float(m[k] * scale);
        plan.feedback[k] = float(d[k]);
    }
    plan.causalSteady = float(causalGain * scale);
    plan.anticausalSteady = float(anticausalGain * scale);
    plan.margin = int(std::ceil(recursiveMarginSigmas * sigma)) + 4;
    return plan;
}

// Columns filtered together by one task of the band driver below.
constexpr int bandStripeColumns = 64;

// Scratch memory of the calling thread, kept from call to call: the work is cut into many small
// pieces, and fresh memory for each would cost more than the filtering. `Slot` tells apart the
// buffers one piece uses at once.
template <class Pixel, int Slot>
Pixel* threadScratch(std::size_t count)
{
    thread_local std::vector<Pixel> buffer;
    if (buffer.size() < count)
        buffer.resize(count);
    return buffer.data();
}

// Source row y from column x0 on, `count` values, with the edge mode beyond the source.
template <class Source>
void fetchRow(const Source& source, EdgeMode mode, int y, int x0, int count, typename Source::Pixel* out)
{
    using Pixel = typename Source::Pixel;
    const int width = source.width();
    const bool rowOutside = y < 0 || y >= source.height();
    if (rowOutside && mode == EdgeMode::transparent) {
        std::fill_n(out, count, Pixel{});
        return;
    }
    const int row = std::clamp(y, 0, source.height() - 1);
    const int insideBegin = std::clamp(-x0, 0, count);
    const int insideEnd = std::clamp(width - x0, insideBegin, count);
    const Pixel before = mode == EdgeMode::clamp ? source.at(0, row) : Pixel{};
    const Pixel after = mode == EdgeMode::clamp ? source.at(width - 1, row) : Pixel{};
    std::fill_n(out, insideBegin, before);
    for (int i = insideBegin; i < insideEnd; ++i)
        out[i] = source.at(x0 + i, row);
    std::fill(out + insideEnd, out + count, after);
}

// Filters lines of `count` values in place (count ≥ 1), `Lines` of them side by side so that their
// independent chains keep the processor busy; `forward` holds Lines × count values of scratch.
// Beyond both ends each line is taken to go on with its end values.
template <int Lines, class Pixel>
void recursiveLines(const std::array<Pixel*, Lines>& line, Pixel* forward, int count, const RecursivePlan& plan)
{
    const float* b = plan.causal.data();
    const float* a = plan.anticausal.data();
    const float* d = plan.feedback.data();
    std::array<Pixel, Lines> x1, x2, x3, x4, y1, y2, y3, y4;
    for (int l = 0; l < Lines; ++l) {
        x1[l] = x2[l] = x3[l] = line[l][0];
        y1[l] = y2[l] = y3[l] = y4[l] = line[l][0] * plan.causalSteady;
    }
    for (int i = 0; i < count; ++i) {
        for (int l = 0; l < Lines; ++l) {
            const Pixel x0 = line[l][i];
            const Pixel y0 = x0 * b[0] + x1[l] * b[1] + x2[l] * b[2] + x3[l] * b[3]
                             - (y1[l] * d[0] + y2[l] * d[1] + y3[l] * d[2] + y4[l] * d[3]);
            forward[i * Lines + l] = y0;
            x3[l] = x2[l], x2[l] = x1[l], x1[l] = x0;
            y4[l] = y3[l], y3[l] = y2[l], y2[l] = y1[l], y1[l] = y0;
        }
    }
    for (int l = 0; l < Lines; ++l) {
        x1[l] = x2[l] = x3[l] = x4[l] = line[l][count - 1];
        y1[l] = y2[l] = y3[l] = y4[l] = line[l][count - 1] * plan.anticausalSteady;
    }
    for (int i = count - 1; i >= 0; --i) {
        for (int l = 0; l < Lines; ++l) {
            const Pixel y0 = x1[l] * a[0] + x2[l] * a[1] + x3[l] * a[2] + x4[l] * a[3]
                             - (y1[l] * d[0] + y2[l] * d[1] + y3[l] * d[2] + y4[l] * d[3]);
            x4[l] = x3[l], x3[l] = x2[l], x2[l] = x1[l], x1[l] = line[l][i];
            y4[l] = y3[l], y3[l] = y2[l], y2[l] = y1[l], y1[l] = y0;
            line[l][i] = forward[i * Lines + l] + y0;
        }
    }
}

// The recursive filters as the band driver below uses them.
struct RecursiveFilter {
    const RecursivePlan& plan;

    int margin() const { return plan.margin; }

    // Filters one or two lines in place (second may be null).
    template <class Pixel>
    void filterLines(Pixel* first, Pixel* second, Pixel* scratch, int count) const
    {
        if (second)
            recursiveLines<2>(std::array<Pixel*, 2>{first, second}, scratch, count, plan);
        else
            recursiveLines<1>(std::array<Pixel*, 1>{first}, scratch, count, plan);
    }

    // Filters a stripe of `columns` columns down the band: in(j) is row j of the span (rows beyond it
    // repeat its end rows), the band's own rows are margin() ... margin() + rows - 1, and each goes
    // to finished(row of the band, values) once done.
    template <class Pixel, class In, class Finished>
    void filterStripe(const In& in, int spanRows, int rows, int columns, const Finished& finished) const
    {
        constexpr int stripe = bandStripeColumns;
        const float* b = plan.causal.data();
        const float* a = plan.anticausal.data();
        const float* d = plan.feedback.data();
        const int margin = plan.margin;
        Pixel* forward = threadScratch<Pixel, 2>(std::size_t(stripe) * std::size_t(spanRows));
        // The backward filter's last four rows, rotated rather than copied.
        std::array<Pixel*, 4> back{threadScratch<Pixel, 3>(stripe), threadScratch<Pixel, 4>(stripe),
                                   threadScratch<Pixel, 5>(stripe), threadScratch<Pixel, 6>(stripe)};
        Pixel* before = threadScratch<Pixel, 9>(stripe);
        // Forward: the filter's earlier rows are the ones it wrote; before the span, its steady output.
        for (int i = 0; i < columns; ++i)
            before[i] = in(0)[i] * plan.causalSteady;
        const auto ahead = [&](int j) -> const Pixel* { return j < 0 ? before : forward + std::size_t(j) * stripe; };
        for (int j = 0; j < spanRows; ++j) {
            const Pixel *x0r = in(j), *x1r = in(j - 1), *x2r = in(j - 2), *x3r = in(j - 3);
            const Pixel *y1 = ahead(j - 1), *y2 = ahead(j - 2), *y3 = ahead(j - 3), *y4 = ahead(j - 4);
            Pixel* out = forward + std::size_t(j) * stripe;
            for (int i = 0; i < columns; ++i)
                out[i] = x0r[i] * b[0] + x1r[i] * b[1] + x2r[i] * b[2] + x3r[i] * b[3]
                         - (y1[i] * d[0] + y2[i] * d[1] + y3[i] * d[2] + y4[i] * d[3]);
        }
        // Backward, adding up into the forward rows.
        for (Pixel* h : back)
            for (int i = 0; i < columns; ++i)
                h[i] = in(spanRows - 1)[i] * plan.anticausalSteady;
        for (int j = spanRows - 1; j >= margin; --j) {
            const Pixel *x1r = in(j + 1), *x2r = in(j + 2), *x3r = in(j + 3), *x4r = in(j + 4);
            const Pixel *y1 = back[0], *y2 = back[1], *y3 = back[2];
            Pixel* y4 = back[3]; // overwritten with this row's output
            Pixel* causal = forward + std::size_t(j) * stripe; // becomes the finished row
            for (int i = 0; i < columns; ++i) {
                const Pixel y0 = x1r[i] * a[0] + x2r[i] * a[1] + x3r[i] * a[2] + x4r[i] * a[3]
                                 - (y1[i] * d[0] + y2[i] * d[1] + y3[i] * d[2] + y4[i] * d[3]);
                y4[i] = y0;
                causal[i] += y0;
            }
            if (j < margin + rows)
                finished(j - margin, static_cast<const Pixel*>(causal));
            back = {back[3], back[0], back[1], back[2]};
        }
    }
};

// An exact sampled kernel, for the band driver at full resolution.
struct SampledFilter {
    const Plan& plan;

    int margin() const { return plan.reach; }

    template <class Pixel>
    void filterLine(Pixel* values, Pixel* scratch, int count) const
    {
        const float* w = plan.weights.data();
        const int reach = plan.reach;
        for (int i = reach; i < count - reach; ++i) {
            Pixel sum = values[i] * w[0];
            for (int k = 1; k <= reach; ++k)
                sum += (values[i - k] + values[i + k]) * w[k];
            scratch[i] = sum;
        }
        std::copy(scratch + reach, scratch + count - reach, values + reach);
    }

    template <class Pixel>
    void filterLines(Pixel* first, Pixel* second, Pixel* scratch, int count) const
    {
        filterLine(first, scratch, count);
        if (second)
            filterLine(second, scratch, count);
    }

    template <class Pixel, class In, class Finished>
    void filterStripe(const In& in, int /*spanRows*/, int rows, int columns, const Finished& finished) const
    {
        const float* w = plan.weights.data();
        const int reach = plan.reach;
        Pixel* out = threadScratch<Pixel, 2>(bandStripeColumns);
        for (int j = reach; j < reach + rows; ++j) {
            const Pixel* centre = in(j);
            for (int i = 0; i < columns; ++i)
                out[i] = centre[i] * w[0];
            for (int k = 1; k <= reach; ++k) {
                const Pixel* above = in(j - k);
                const Pixel* below = in(j + k);
                for (int i = 0; i < columns; ++i)
                    out[i] += (above[i] + below[i]) * w[k];
            }
            finished(j - reach, static_cast<const Pixel*>(out));
        }
    }
};

// The working rows of one band stay around this size, whatever the picture's size.
constexpr std::size_t bandBytes = std::size_t(4) << 20;

// Blurs the region with a separable filter in bands of rows. Each band's rows are filtered along
// their length (run the filter's margin past the region), then its columns, a stripe of them per
// task and a row of the stripe at a time. Lines come from fetchRow(source, mode, y, x0, count, out),
// so a source can make its rows on demand. Results leave while they are still in the cache:
// stripeDone(y, x, count, values) for each finished piece of a row, from the task that made it, then
// bandDone(firstRow, rowCount) once the band is complete. Rows and columns count from the region's
// top left.
template <class Source, class Filter, class StripeDone, class BandDone>
void filterInBands(const Source& source, const Filter& filter, EdgeMode mode, QRect region,
                   const StripeDone& stripeDone, const BandDone& bandDone)
{
    using Pixel = typename Source::Pixel;
    const int margin = filter.margin();
    const int width = region.width();
    const int lineLength = width + 2 * margin;
    const int bandRows = std::clamp(int(bandBytes / (std::size_t(width) * sizeof(Pixel))) - 2 * margin, 16, 256);
    // Megabytes, so not kept from call to call; left uninitialised, every value is written first.
    const std::unique_ptr<Pixel[]> alongValues(new Pixel[std::size_t(width) * std::size_t(bandRows + 2 * margin)]);
    Pixel* along = alongValues.get();
    const auto alongRow = [&](int j) { return along + std::size_t(j) * std::size_t(width); };

    for (int top = 0; top < region.height(); top += bandRows) {
        const int rows = std::min(bandRows, region.height() - top);
        const int spanRows = rows + 2 * margin;
        const int firstRow = region.top() + top - margin;
        parallelFor(spanRows, double(lineLength) * 8, [&](int begin, int end) {
            Pixel* first = threadScratch<Pixel, 0>(std::size_t(lineLength) * 2);
            Pixel* second = first + lineLength;
            Pixel* scratch = threadScratch<Pixel, 1>(std::size_t(lineLength) * 2);
            for (int j = begin; j < end; j += 2) {
                const bool pair = j + 1 < end;
                fetchRow(source, mode, firstRow + j, region.left() - margin, lineLength, first);
                if (pair)
                    fetchRow(source, mode, firstRow + j + 1, region.left() - margin, lineLength, second);
                filter.filterLines(first, pair ? second : static_cast<Pixel*>(nullptr), scratch, lineLength);
                std::copy_n(first + margin, width, alongRow(j));
                if (pair)
                    std::copy_n(second + margin, width, alongRow(j + 1));
            }
        });
        const int stripes = (width + bandStripeColumns - 1) / bandStripeColumns;
        parallelFor(stripes, double(bandStripeColumns) * spanRows * 16, [&](int begin, int end) {
            for (int s = begin; s < end; ++s) {
                const int x0 = s * bandStripeColumns;
                const int columns = std::min(bandStripeColumns, width - x0);
                // Rows beyond the span repeat its end rows.
                const auto in = [&](int j) -> const Pixel* { return alongRow(std::clamp(j, 0, spanRows - 1)) + x0; };
                filter.template filterStripe<Pixel>(in, spanRows, rows, columns, [&](int j, const Pixel* values) {
                    stripeDone(top + j, x0, columns, values);
                });
            }
        });
        bandDone(top, rows);
    }
}

// --- Half resolution --------------------------------------------------------------------------
//
// From σ = 2.5 to 9, the picture is blurred on cells of 2 × 2 pixels and interpolated back. Each cell
// is the mean of the 4 × 4 pixels around it weighted 1, 3, 3, 1 along each side: a plain 2 × 2 mean
// lets fine detail fold back into the cells, which shows as errors of several levels at these σ;
// this one keeps them under a level. The cells are blurred recursively with σ corrected for the
// reduction and the interpolation.

constexpr double minHalfGridSigma = 2.5;
// From here the coarser grids of the sampled kernel are cheaper.
constexpr double maxHalfGridSigma = 9.0;
constexpr double halfGridReductionVariance = 0.75;

// The cells of a source, made a row at a time when the filters ask for it. Cell (i, j) covers pixels
// 2i, 2i + 1 of rows 2j, 2j + 1; beyond the source, pixels follow the edge mode.
template <class Source>
struct HalfGrid {
    using Pixel = typename Source::Pixel;
    const Source* source;
};

template <class Source>
void fetchRow(const HalfGrid<Source>& grid, EdgeMode mode, int cellRow, int cellColumn, int count,
              typename Source::Pixel* out)
{
    using Pixel = typename Source::Pixel;
    const int pixels = 2 * count + 2;
    Pixel* fetched = threadScratch<Pixel, 7>(std::size_t(pixels) * 4);
    Pixel* column = threadScratch<Pixel, 8>(std::size_t(pixels));
    for (int r = 0; r < 4; ++r)
        fetchRow(*grid.source, mode, 2 * cellRow - 1 + r, 2 * cellColumn - 1, pixels, fetched + std::size_t(r) * pixels);
    const Pixel* a = fetched;
    const Pixel* b = a + pixels;
    const Pixel* c = b + pixels;
    const Pixel* d = c + pixels;
    for (int i = 0; i < pixels; ++i)
        column[i] = (a[i] + d[i]) + (b[i] + c[i]) * 3.0f;
    for (int k = 0; k < count; ++k) {
        const Pixel* p = column + 2 * k;
        out[k] = ((p[0] + p[3]) + (p[1] + p[2]) * 3.0f) * (1.0f / 64.0f);
    }
}

template <class Source, class Sink>
void blurOnHalfGrid(const Source& source, double sigma, EdgeMode mode, QRect region, const Sink& sink)
{
    using Pixel = typename Source::Pixel;
    const double gridSigma = std::sqrt(sigma * sigma - halfGridReductionVariance - upsampleVariance(2)) / 2.0;
    const RecursivePlan plan = makeRecursivePlan(gridSigma);
    // The cells the region interpolates between.
    const auto cellRange = [](int begin, int end) {
        return std::pair{int(std::floor(gridCoordinate(begin, 2))), int(std::floor(gridCoordinate(end - 1, 2))) + 1};
    };
    const auto [firstColumn, lastColumn] = cellRange(region.left(), region.left() + region.width());
    const auto [firstRow, lastRow] = cellRange(region.top(), region.top() + region.height());
    const int columns = lastColumn - firstColumn + 1;

    // Back to pixels: bilinear between the two nearest cell centres, output rows as soon as both of
    // their cell rows are blurred. The last cell row of a band is kept for the next band's first rows.
    struct Tap {
        int cell = 0;
        float t = 0.0f;
    };
    std::vector<Tap> taps(static_cast<std::size_t>(region.width()));
    for (int x = 0; x < region.width(); ++x) {
        const double u = gridCoordinate(region.left() + x, 2) - firstColumn;
        const int cell = int(std::floor(u));
        taps[std::size_t(x)] = {cell, float(u - cell)};
    }
    Pixel* previous = threadScratch<Pixel, 12>(std::size_t(columns));
    const std::unique_ptr<Pixel[]> bandValues(new Pixel[std::size_t(columns) * 256]);
    Pixel* band = bandValues.get();
    const auto row = [&](int j) { return band + std::size_t(j) * std::size_t(columns); };
    int nextOutput = 0;
    int bandTop = 0; // bands come one after the other
    const auto keep = [&](int y, int x0, int count, const Pixel* values) {
        std::copy_n(values, count, row(y - bandTop) + x0);
    };
    const auto interpolate = [&](int top, int rows) {
        const auto cellRow = [&](int j) -> const Pixel* { return j < top ? previous : row(j - top); };
        int end = nextOutput;
        while (end < region.height() && int(std::floor(gridCoordinate(region.top() + end, 2))) - firstRow + 1 < top + rows)
            ++end;
        parallelFor(end - nextOutput, double(region.width()) * 2, [&, first = nextOutput](int begin, int stop) {
            Pixel* line = threadScratch<Pixel, 0>(std::size_t(columns));
            for (int y = first + begin; y < first + stop; ++y) {
                const double v = gridCoordinate(region.top() + y, 2) - firstRow;
                const int cell = int(std::floor(v));
                const float t = float(v - cell);
                const Pixel* upper = cellRow(cell);
                const Pixel* lower = cellRow(cell + 1);
                for (int i = 0; i < columns; ++i)
                    line[i] = upper[i] + (lower[i] - upper[i]) * t;
                for (int x = 0; x < region.width(); ++x) {
                    const Tap tap = taps[std::size_t(x)];
                    sink.store(x, y, line[tap.cell] + (line[tap.cell + 1] - line[tap.cell]) * tap.t);
                }
            }
        });
        nextOutput = end;
        std::copy_n(row(rows - 1), columns, previous);
        bandTop = top + rows;
    };
    filterInBands(HalfGrid<Source>{&source}, RecursiveFilter{plan}, mode,
                  QRect(firstColumn, firstRow, columns, lastRow - firstRow + 1), keep, interpolate);
}

template <class Source, class Sink>
void blur(const Source& source, double sigma, EdgeMode mode, QRect region, const Sink& sink)
{
    if (sigma >= minHalfGridSigma && sigma < maxHalfGridSigma) {
        blurOnHalfGrid(source, sigma, mode, region, sink);
        return;
    }
    const Plan plan = makePlan(sigma);
    if (plan.factor > 1) {
        blurRegion(source, plan, mode, region, sink);
        return;
    }
    using Pixel = typename Source::Pixel;
    filterInBands(
        source, SampledFilter{plan}, mode, region,
        [&](int y, int x0, int count, const Pixel* values) {
            for (int i = 0; i < count; ++i)
                sink.store(x0 + i, y, values[i]);
        },
        [](int, int) {});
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
