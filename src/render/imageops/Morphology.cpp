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

// Sixteen bytes at a time: the optimiser does not vectorise these loops by itself at -O2.
using Bytes16 = std::uint8_t __attribute__((vector_size(16)));

inline Bytes16 load16(const std::uint8_t* p)
{
    Bytes16 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Bytes16 max16(Bytes16 a, Bytes16 b)
{
    return a > b ? a : b;
}

// out[i] = max(a[i], a[i + offset]) over bytes.
void maxShifted(const std::uint8_t* a, std::size_t offset, std::uint8_t* out, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Bytes16 m = max16(load16(a + i), load16(a + i + offset));
        std::memcpy(out + i, &m, sizeof m);
    }
    for (; i < count; ++i)
        out[i] = std::max(a[i], a[i + offset]);
}

void maxInto(std::uint8_t* best, const std::uint8_t* a, std::size_t count)
{
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const Bytes16 m = max16(load16(best + i), load16(a + i));
        std::memcpy(best + i, &m, sizeof m);
    }
    for (; i < count; ++i)
        best[i] = std::max(best[i], a[i]);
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
    // Each channel is maxed on its own, so the work runs on bytes: 4 per pixel.
    int levels = 1; // windows of 1, 2, 4, ... pixels, up to the widest row of the disc
    while ((1 << levels) <= 2 * reach + 1)
        ++levels;

    // Source rows padded with transparency by reach on each side.
    const ConstPixelView in = pixelView(std::as_const(input));
    const PixelView out = pixelView(result);
    const int paddedLeft = region.left() - reach;
    const int paddedWidth = region.width() + 2 * reach;
    const std::size_t rowBytes = std::size_t(paddedWidth) * 4;
    const std::size_t outBytes = std::size_t(region.width()) * 4;

    parallelFor(region.height(), double(region.width()) * (2 * reach + 1), [&](int begin, int end) {
        // window[j][i]: the byte-wise maximum of pixels i ... i + 2^j - 1 of the padded row.
        std::vector<std::vector<std::uint8_t>> window(std::size_t(levels), std::vector<std::uint8_t>(rowBytes, 0));
        std::vector<std::uint8_t> best(outBytes);
        for (int y = begin; y < end; ++y) {
            std::fill(best.begin(), best.end(), std::uint8_t{0});
            for (int dy = -reach; dy <= reach; ++dy) {
                const int sy = region.top() + y + dy;
                if (sy < 0 || sy >= in.height)
                    continue; // transparent: adds nothing
                auto& row = window[0];
                std::fill(row.begin(), row.end(), std::uint8_t{0});
                const int first = std::max(paddedLeft, 0);
                const int last = std::min(paddedLeft + paddedWidth, in.width);
                if (first >= last)
                    continue;
                std::memcpy(row.data() + std::size_t(first - paddedLeft) * 4, in.row(sy) + 4 * first,
                            std::size_t(last - first) * 4);
                const int w = halfWidth[std::size_t(std::abs(dy))];
                const int span = 2 * w + 1;
                int level = 0;
                while ((2 << level) <= span) {
                    const std::size_t step = std::size_t(1) << level;
                    maxShifted(window[std::size_t(level)].data(), step * 4, window[std::size_t(level) + 1].data(),
                               rowBytes - step * 4);
                    ++level;
                }
                // Two windows of 2^level pixels cover the span from both ends.
                const auto& m = window[std::size_t(level)];
                const std::size_t from = std::size_t(reach - w) * 4;
                const std::size_t to = from + std::size_t(span - (1 << level)) * 4;
                maxInto(best.data(), m.data() + from, outBytes);
                maxInto(best.data(), m.data() + to, outBytes);
            }
            std::memcpy(out.row(y), best.data(), outBytes);
        }
    });
    return result;
}

} // namespace pal::imageops
