#pragma once
// The picture of a text overlay in an output frame: the style's background over the whole box and
// the text, its size fitted to the box less a 12-point padding (at most three lines), centred
// vertically but never nearer the top than the padding, typed in by its animation, the last line
// that fits cut with an ellipsis.

#include "features/overlays/MediaOverlayEngine.h"
#include "project/OverlayEffect.h"

#include <QImage>
#include <QPoint>
#include <QRectF>

#include <optional>

namespace pal {

struct TextOverlayPicture {
    QImage image;   // covers the box on whole pixels
    QPoint topLeft; // canvas pixels
};

// `box` is the overlay's rect in canvas pixels (origin top left); `scale` turns points into pixels.
// Nothing when the picture can't be made.
std::optional<TextOverlayPicture> textOverlayImage(const OverlayTextStyle& style, const OverlayRenderState& state,
                                                   const QRectF& box, double scale);

} // namespace pal
