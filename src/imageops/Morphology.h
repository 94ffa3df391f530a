#pragma once
// Morphological maximum (dilation): each channel of a result pixel is the largest value of that
// channel within a disc of the radius around it, so opaque shapes grow by the radius. Outside
// the source counts as transparent; the region (source coordinates, the source's rectangle when
// null) may reach past the source to keep the grown border.

#include <QImage>
#include <QRect>

namespace pal::imageops {

QImage morphologyMaximum(const QImage& source, double radius, QRect region = {});

} // namespace pal::imageops
