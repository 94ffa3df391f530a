#pragma once
// Directional motion blur: every pixel becomes a weighted average of the pixels on the line
// through it at the angle, within ±radius pixels along that line. The weights are the quadratic
// B-spline (three equal boxes in a row), a close stand-in for a Gaussian with σ ≈ radius / 3
// that falls to zero exactly at ±radius. Cost per pixel does not depend on the radius: the
// boxes are running sums along sheared rows (or columns, for steep angles).
//
// angle is in radians, counter-clockwise from the +x axis as seen on screen (y pointing up);
// the blur is symmetric, so angle and angle + π give the same result. Region and edge mode
// work as for gaussianBlur: transparent edges let the blur spread past the source.

#include "imageops/EdgeMode.h"

#include <QImage>
#include <QRect>

namespace pal::imageops {

QImage motionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect region = {});
// The same, writing into `reuse`'s memory when it has the result's size and no other user, so that a
// caller blurring every frame keeps one spare picture instead of a fresh one each time.
QImage motionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect region, QImage reuse);

} // namespace pal::imageops
