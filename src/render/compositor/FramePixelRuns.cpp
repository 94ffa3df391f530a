#include "render/compositor/FramePixelRuns.h"

#include "platform/image/ImageBuffer.h"

#include <algorithm>
#include <cstring>

namespace pal::compositor_detail {
namespace {

// Calls span(y, x, width) for the runs of the frame's rows that lie outside `skipped`.
template <class Span>
void forEachRunOutside(QSize frame, const QRect& skipped, Span&& span)
{
    const QRect skip = skipped.intersected(QRect(QPoint(), frame));
    for (int y = 0; y < frame.height(); ++y) {
        if (skip.isEmpty() || y < skip.top() || y > skip.bottom()) {
            span(y, 0, frame.width());
            continue;
        }
        if (skip.left() > 0)
            span(y, 0, skip.left());
        if (skip.right() + 1 < frame.width())
            span(y, skip.right() + 1, frame.width() - skip.right() - 1);
    }
}

} // namespace

void copyPixels(const QImage& from, QImage& to, const QRect& skipped)
{
    const ConstPixelView source = pixelView(from);
    const PixelView target = pixelView(to);
    forEachRunOutside(to.size(), skipped, [&](int y, int x, int width) {
        std::memcpy(target.row(y) + std::size_t(x) * 4, source.row(y) + std::size_t(x) * 4, std::size_t(width) * 4);
    });
}

std::vector<std::uint32_t> pixelsOutside(const QImage& from, const QRect& skipped)
{
    // Sized exactly beforehand: grown run by run it would take up to twice the memory it keeps.
    std::size_t count = 0;
    forEachRunOutside(from.size(), skipped, [&](int, int, int width) { count += std::size_t(width); });
    std::vector<std::uint32_t> packed;
    packed.reserve(count);
    const ConstPixelView source = pixelView(from);
    forEachRunOutside(from.size(), skipped, [&](int y, int x, int width) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(source.row(y)) + x;
        packed.insert(packed.end(), row, row + width);
    });
    return packed;
}

void restorePixelsOutside(const std::vector<std::uint32_t>& packed, QImage& to, const QRect& skipped)
{
    const PixelView target = pixelView(to);
    std::size_t at = 0;
    forEachRunOutside(to.size(), skipped, [&](int y, int x, int width) {
        std::memcpy(target.row(y) + std::size_t(x) * 4, packed.data() + at, std::size_t(width) * 4);
        at += std::size_t(width);
    });
}

void fillRowsFromColumn(const QImage& column, QImage& frame, const QRect& skipped)
{
    const ConstPixelView source = pixelView(column);
    const PixelView target = pixelView(frame);
    forEachRunOutside(frame.size(), skipped, [&](int y, int x, int width) {
        std::fill_n(reinterpret_cast<std::uint32_t*>(target.row(y)) + x, width,
                    *reinterpret_cast<const std::uint32_t*>(source.row(y)));
    });
}

void copyPictureRows(const QImage& picture, QImage& frame, QPoint at, int firstRow, int endRow)
{
    const ConstPixelView source = pixelView(picture);
    const PixelView target = pixelView(frame);
    const std::size_t bytes = std::size_t(picture.width()) * 4;
    for (int y = firstRow; y < endRow; ++y)
        std::memcpy(target.row(at.y() + y) + std::size_t(at.x()) * 4, source.row(y), bytes);
}

void fillPixels(QImage& frame, const QColor& color, const QRect& skipped)
{
    if (skipped.isEmpty()) {
        frame.fill(color);
        return;
    }
    QImage one(1, 1, frame.format());
    one.fill(color);
    const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(one.constBits())[0];
    const PixelView target = pixelView(frame);
    forEachRunOutside(frame.size(), skipped, [&](int y, int x, int width) {
        std::fill_n(reinterpret_cast<std::uint32_t*>(target.row(y)) + x, width, pixel);
    });
}

} // namespace pal::compositor_detail
