#include "imageops/Morphology.h"

#include "platform/image/ImageBuffer.h"
#include "imageops/ParallelRows.h"
#include "imageops/PixelLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pal::imageops {
namespace {

// Sixteen bytes at once; the maximum is taken byte by byte, so four BGRA pixels per operation.
// Premultiplied pixels stay valid: each colour ≤ its alpha ≤ the largest alpha.
using Bytes = std::uint8_t __attribute__((vector_size(16)));
constexpr int bytesPerStep = 16;

inline Bytes load(const std::uint8_t* p)
{
    Bytes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store(std::uint8_t* p, Bytes v) { std::memcpy(p, &v, sizeof v); }

inline Bytes larger(Bytes a, Bytes b) { return a > b ? a : b; }

// Output rows per task; each task also reads `reach` rows above and below its band.
constexpr int bandRows = 64;

} // namespace

// The disc is the union of one horizontal run per row offset dy, of half-width w(dy). Each source
// row is widened one pixel at a time (the maximum over ±w grows from ±(w - 1) with two shifted
// maxima), and at every half-width some run needs, folded into the output rows at those offsets.
// That costs about 4 × radius byte maxima per pixel, where comparing the whole disc cost radius².
QImage morphologyMaximum(const QImage& source, double radius, QRect regionOfInterest)
{
    auto [input, region, result] = detail::prepareRegionOutput(source, regionOfInterest, detail::Clear::yes);
    if (input.isNull() || result.isNull())
        return result;
    // NaN and negative radii grow nothing; the cap keeps a wild value from stalling a frame.
    constexpr double maxRadius = 256.0;
    const double r = radius > 0.0 ? std::min(radius, maxRadius) : 0.0;
    const int reach = int(std::floor(r));
    // Half-width of the disc's row at each vertical distance, and the distances of each half-width.
    std::vector<int> halfWidth(static_cast<std::size_t>(reach) + 1);
    std::vector<std::vector<int>> offsetsOfWidth(static_cast<std::size_t>(reach) + 1);
    for (int dy = 0; dy <= reach; ++dy) {
        halfWidth[std::size_t(dy)] = int(std::floor(std::sqrt(std::max(0.0, r * r - double(dy) * dy))));
        offsetsOfWidth[std::size_t(halfWidth[std::size_t(dy)])].push_back(dy);
    }

    const ConstPixelView in = pixelView(std::as_const(input));
    const PixelView out = pixelView(result);
    const int width = region.width();
    const std::size_t rowBytes = std::size_t(width) * 4;
    // Source rows padded with transparency by `reach` pixels each side, and by two steps at the end so
    // that whole steps (and their neighbours one pixel on) never run off the buffer.
    const std::size_t paddedBytes = (std::size_t(width) + 2 * std::size_t(reach)) * 4 + 2 * bytesPerStep;
    const std::size_t stepsPerRow = (rowBytes + bytesPerStep - 1) / bytesPerStep;
    const std::size_t accumulatorBytes = stepsPerRow * bytesPerStep;

    parallelFor((region.height() + bandRows - 1) / bandRows, double(width) * bandRows * (4 * reach + 1) / 8,
                [&](int firstBand, int endBand) {
        std::vector<std::uint8_t> current(paddedBytes), widened(paddedBytes);
        std::vector<std::uint8_t> accumulators(accumulatorBytes * bandRows);
        for (int band = firstBand; band < endBand; ++band) {
            const int top = band * bandRows;
            const int rows = std::min(bandRows, region.height() - top);
            std::fill(accumulators.begin(), accumulators.end(), 0);
            const auto accumulator = [&](int y) { return accumulators.data() + std::size_t(y - top) * accumulatorBytes; };
            for (int s = top - reach; s < top + rows + reach; ++s) {
                const int sourceY = region.top() + s;
                if (sourceY < 0 || sourceY >= in.height)
                    continue; // transparent: grows nothing
                // The nearest output row of the band decides how wide this row must grow.
                const int nearest = std::clamp(s, top, top + rows - 1);
                const int widest = halfWidth[std::size_t(std::abs(s - nearest))];
                std::fill(current.begin(), current.end(), 0);
                const int first = std::max(region.left() - reach, 0);
                const int last = std::min(region.left() + width + reach, in.width);
                if (first < last)
                    std::memcpy(current.data() + std::size_t(first - (region.left() - reach)) * 4, in.row(sourceY) + 4 * first,
                                std::size_t(last - first) * 4);
                const auto fold = [&](int y, const std::uint8_t* row) {
                    if (y < top || y >= top + rows)
                        return;
                    std::uint8_t* target = accumulator(y);
                    for (std::size_t i = 0; i < accumulatorBytes; i += bytesPerStep)
                        store(target + i, larger(load(target + i), load(row + i)));
                };
                for (int w = 0; w <= widest; ++w) {
                    if (w > 0) {
                        // The maximum over ±w from the one over ±(w - 1): its values one pixel either
                        // side (and the centre too while w is 1). Only as far out as the wider steps
                        // still to come need it.
                        const std::size_t from = std::size_t(reach - (widest - w)) * 4;
                        const std::size_t to = std::size_t(width + reach + (widest - w)) * 4;
                        const std::uint8_t* previous = current.data();
                        for (std::size_t i = from; i < to; i += bytesPerStep) {
                            Bytes m = larger(load(previous + i - 4), load(previous + i + 4));
                            if (w == 1)
                                m = larger(m, load(previous + i));
                            store(widened.data() + i, m);
                        }
                        current.swap(widened);
                    }
                    const std::uint8_t* centre = current.data() + std::size_t(reach) * 4;
                    for (const int dy : offsetsOfWidth[std::size_t(w)]) {
                        fold(s - dy, centre);
                        if (dy != 0)
                            fold(s + dy, centre);
                    }
                }
            }
            for (int y = top; y < top + rows; ++y)
                std::memcpy(out.row(y), accumulator(y), rowBytes);
        }
    });
    return result;
}

} // namespace pal::imageops
