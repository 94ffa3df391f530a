#pragma once
// Bitmaps of the desktop's cursor shapes in the user's colours: the shape (our own silhouette,
// or strokes for the text cursor) tinted in one colour, optionally ringed by a border in another
// grown outward by dilation. Recent results are kept in a cache shared by every thread.

#include "project/ColorComponents.h"
#include "project/CursorEvent.h"

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace pal {

class SystemCursorImageRenderer {
public:
    struct RenderedImage {
        QImage image;            // premultiplied; its device pixel ratio is displayScale
        QSizeF size;             // points: the bitmap's size / displayScale
        double displayScale = 1; // pixels per point
        QPointF hotspot;         // points from the bitmap's top left: where the pointer is
    };

    // Distinct results kept; the least recently used leaves first.
    static constexpr int cacheEntryLimit = 128;

    // The shape `size` points high (at least 1) at `displayScale` pixels per point (at least 1),
    // with a border `borderWidth` points wide (0 for none; negative counts as 0). Colours are
    // red, green, blue and opacity in 0...1. Nothing when the bitmap would be empty or
    // unreasonably large. Equal arguments, to the precision of the cache key (1/1000 for sizes
    // and widths, 1/10000 for colours), give the same image object.
    static std::optional<RenderedImage> render(CursorType cursorType, double size, double displayScale,
                                               const ColorComponents& tint, const ColorComponents& border,
                                               double borderWidth);
};

} // namespace pal
