#pragma once
// Placing, blending and turning whole images.

#include <QImage>
#include <QPoint>
#include <QSize>

namespace pal::imageops {

// Screen blend of the source onto the destination with its top-left at `at`, on premultiplied
// values: result = source + destination - source × destination, alpha likewise.
void screenBlend(QImage& destination, const QImage& source, QPoint at = {});

// The image scaled uniformly to cover the target size, centred and cropped to it.
QImage aspectFill(const QImage& image, QSize target);

// The image turned by quarter turns, counter-clockwise on screen for positive turns
// (1 puts the top edge on the left). Turns that are a multiple of 4 return the image itself.
QImage rotateQuarterTurns(const QImage& image, int turns);

} // namespace pal::imageops
