#pragma once
// Smears an image along a motion-blur direction, its edges extended so no transparency is pulled
// in, and crops the result to a rectangle of the image's own pixel coordinates.

#include <QImage>
#include <QRectF>

namespace pal {

// The image itself when the radius is not above 0 or the rect is empty or not finite. `reuse` is
// memory for the result, taken when it has the result's size and no other user.
QImage applyZoomMotionBlur(const QImage& image, double radius, double angle, const QRectF& rect, QImage reuse = {});

} // namespace pal
