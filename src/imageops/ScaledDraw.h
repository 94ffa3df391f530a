#pragma once
// Puts an opaque picture, moved and scaled but neither turned nor tilted, over every pixel of a
// target rect, sampling bilinearly: the zoomed screen card that fills the whole frame. Qt's
// painter resamples such a picture a pixel at a time from four neighbours; this resamples each
// source row the target reaches once to the target's columns, and every target row then mixes the
// two it lies between. Magnified, fewer source rows than target rows are resampled.
//
// Pixel (x, y) covers [x, x + 1) × [y, y + 1) on both pictures. Samples are taken from the
// source's pixels inside `sampled`, its edge pixels extending beyond it. The result replaces the
// target's pixels (nothing shows through an opaque picture); the caller makes sure the source is
// opaque there.

#include <QImage>
#include <QRect>
#include <QTransform>

namespace pal::imageops {

// Draws over `area` (clipped to the target) and answers true, or answers false and touches
// nothing when the map turns, shears, tilts or flips the picture, or the pictures are not 32-bit
// RGB. Rows are shared out as ParallelRows allows.
bool drawScaledOpaque(QImage& target, const QRect& area, const QImage& source, const QRect& sampled,
                      const QTransform& sourceToTarget);

} // namespace pal::imageops
