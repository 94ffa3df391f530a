#pragma once
// Gaussian blur whose radius is the standard deviation σ, in pixels.
//
// The region is the part of the result wanted, in source coordinates; it may reach past the
// source (a shadow spreading beyond its shape in transparent mode). The result has the
// region's size, its pixel (0, 0) being the source's (region.x, region.y). A null region means
// the source's own rectangle. σ ≤ 0 gives the region unblurred.
//
// Below σ = 2.5 an exact sampled kernel filters the full resolution. From σ = 2.5 to 9 the picture
// is reduced to cells of 2 × 2 pixels (a gently weighted 4 × 4 mean) and blurred with recursive
// filters whose cost doesn't depend on σ; from σ = 9 on it is reduced by a larger integer factor
// (area-averaged) and blurred with a sampled kernel. Either way it is interpolated back bilinearly,
// with σ corrected for the resampling. Grids are fixed to source coordinates, so a region moving
// over still content gives still results.

#include "imageops/EdgeMode.h"
#include "imageops/FloatPlane.h"

#include <QImage>
#include <QRect>

namespace pal::imageops {

QImage gaussianBlur(const QImage& source, double sigma, EdgeMode mode, QRect region = {});
FloatPlane gaussianBlur(const FloatPlane& source, double sigma, EdgeMode mode, QRect region = {});

} // namespace pal::imageops
