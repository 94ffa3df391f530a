#pragma once
// Draws a picture through a plane projective map (a card tilted in 3-D and seen in perspective,
// with any zoom folded into the map) onto a target, source-over, sampling bilinearly. Qt's
// painter takes such maps on a generic per-pixel path several times slower than its affine one;
// this walks the target's rows inside the picture's outline and steps the inverse map along them.
//
// What is drawn is the rounded rectangle `shape` of the source (source pixel coordinates, pixel
// (x, y) covering [x, x + 1) × [y, y + 1)), with anti-aliased edges. Samples are taken from the
// source's pixels inside `sampled`, its edge pixels extending beyond it, so a shape that ends
// exactly on that rect keeps full colour up to its edge. A map that puts any corner of the shape
// behind the eye (w ≤ 0), or that cannot be inverted, draws nothing. Inside the picture, processors
// with wide vectors (WideVectors.h) shade eight pixels at a time, else four.

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QTransform>

namespace pal::imageops {

struct ProjectedShape {
    QRectF rect;              // source coordinates
    double cornerRadius = 0;  // source pixels; limited to half the shorter side
};

// `clip` limits the target pixels touched (the whole target for a null rect); `opacity` multiplies
// the picture.
void drawProjected(QImage& target, const QImage& source, const QTransform& sourceToTarget,
                   const ProjectedShape& shape, const QRect& sampled, double opacity = 1.0, QRect clip = {});

} // namespace pal::imageops
