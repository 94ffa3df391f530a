#pragma once
// Runs a per-pixel function over a region of an image in place, rows spread over threads.
// Internal to imageops.

#include "platform/image/ImageBuffer.h"
#include "imageops/ParallelRows.h"
#include "imageops/PixelMath.h"

#include <QRect>

namespace pal::imageops::detail {

// The part of the region inside the image; the whole image for a null region.
inline QRect clippedRegion(const QImage& image, QRect region)
{
    return region.isNull() ? image.rect() : region.intersected(image.rect());
}

// The start of an operation that reads a source and writes a result of the region's size
// (the source's rectangle for a null region).
struct RegionOutput {
    QImage input;
    QRect region;
    QImage result;
    bool runnable() const { return !input.isNull() && !result.isNull(); }
};

// Whether the result starts transparent. `freshOnly` is for operations that write every pixel:
// fresh memory is still cleared (faster than faulting its pages in under the writes), memory
// taken for reuse is not.
enum class Clear { yes, no, freshOnly };

// `reuse` is memory for the result: taken when it has the result's size and format and no other user.
inline RegionOutput prepareRegionOutput(const QImage& source, QRect region, Clear clear, QImage reuse = {})
{
    RegionOutput out{toImageFormat(source), region, {}};
    if (out.region.isNull())
        out.region = out.input.rect();
    if (!reuse.isNull() && reuse.size() == out.region.size() && reuse.format() == imageFormat && reuse.isDetached()) {
        out.result = std::move(reuse);
        if (clear == Clear::yes)
            out.result.fill(Qt::transparent);
        return out;
    }
    out.result = clear == Clear::no ? makeUnclearedImage(out.region.size()) : makeImage(out.region.size());
    return out;
}

// fn(Vec4& premultipliedPixel, int x, int y) for every pixel of the region, x and y in image
// coordinates. The image is converted to imageFormat first when it is not already.
template <class Fn>
void forEachPixel(QImage& image, QRect region, Fn fn)
{
    if (image.isNull())
        return;
    if (image.format() != imageFormat)
        image = toImageFormat(image);
    region = clippedRegion(image, region);
    if (region.isEmpty())
        return;
    const PixelView view = pixelView(image);
    parallelFor(region.height(), region.width(), [&](int begin, int end) {
        for (int y = region.top() + begin; y < region.top() + end; ++y) {
            std::uint8_t* p = view.row(y) + 4 * region.left();
            for (int x = region.left(); x <= region.right(); ++x, p += 4) {
                Vec4 v = loadPixel(p);
                fn(v, x, y);
                storePixel(p, v);
            }
        }
    });
}

} // namespace pal::imageops::detail
