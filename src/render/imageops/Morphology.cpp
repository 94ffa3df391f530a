#include "render/imageops/Morphology.h"

#include "platform/image/ImageBuffer.h"
#include "render/imageops/ParallelRows.h"
#include "render/imageops/PixelLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace pal::imageops {
namespace {

// Byte-wise maximum of two pixels; premultiplied stays valid (each colour ≤ its alpha ≤ max alpha).
inline std::uint32_t maxBytes(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t r = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t x = (a >> shift) & 0xFFu;
        const std::uint32_t y = (b >> shift) & 0xFFu;
        r |= std::max(x, y) << shift;
    }
    return r;
}

} // namespace

QImage morphologyMaximum(const QImage& source, double radius, QRect regionOfInterest)
{
    auto [input, region, result] = detail::prepareRegionOutput(source, regionOfInterest, detail::Clear::yes);
    if (input.isNull() || result.isNull())
        return result;
    // NaN and negative radii grow nothing; the cap keeps a wild value from stalling a frame.
    constexpr double maxRadius = 256.0;
    const double r = radius > 0.0 ? std::min(radius, maxRadius) : 0.0;
    const int reach = int(std::floor(r));
    // Half-width of the disc's row at each vertical distance.
    std::vector<int> halfWidth(static_cast<std::size_t>(reach) + 1);
    for (int dy = 0; dy <= reach; ++dy)
        halfWidth[std::size_t(dy)] = int(std::floor(std::sqrt(std::max(0.0, r * r - double(dy) * dy))));

    // Source rows padded with transparency by reach on each side, read as 32-bit pixels.
    const ConstPixelView in = pixelView(std::as_const(input));
    const PixelView out = pixelView(result);
    const int paddedLeft = region.left() - reach;
    const int paddedWidth = region.width() + 2 * reach;
    const auto loadRow = [&](int y, std::vector<std::uint32_t>& row) {
        std::fill(row.begin(), row.end(), 0u);
        if (y < 0 || y >= in.height)
            return;
        const int first = std::max(paddedLeft, 0);
        const int last = std::min(paddedLeft + paddedWidth, in.width);
        if (first < last)
            std::memcpy(row.data() + (first - paddedLeft), in.row(y) + 4 * first, std::size_t(last - first) * 4);
    };

    parallelFor(region.height(), double(region.width()) * (2 * reach + 1), [&](int begin, int end) {
        std::vector<std::uint32_t> row(static_cast<std::size_t>(paddedWidth));
        std::vector<std::uint32_t> best(static_cast<std::size_t>(region.width()));
        for (int y = begin; y < end; ++y) {
            std::fill(best.begin(), best.end(), 0u);
            for (int dy = -reach; dy <= reach; ++dy) {
                loadRow(region.top() + y + dy, row);
                const int w = halfWidth[std::size_t(std::abs(dy))];
                for (int x = 0; x < region.width(); ++x) {
                    std::uint32_t m = best[std::size_t(x)];
                    const std::uint32_t* p = row.data() + x + reach;
                    for (int dx = -w; dx <= w; ++dx)
                        m = maxBytes(m, p[dx]);
                    best[std::size_t(x)] = m;
                }
            }
            std::memcpy(out.row(y), best.data(), std::size_t(region.width()) * 4);
        }
    });
    return result;
}

} // namespace pal::imageops
