#pragma once
// Images made from numbers: noise and radial gradients.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <cstdint>

namespace pal::imageops {

// Deterministic noise over an area of an endless noise field: every channel of pixel (x, y) is
// an independent uniform value that depends only on the seed, x and y, so any area, any split
// into tiles and any number of threads give the same pixels. The colour channels are stored
// premultiplied by the pixel's alpha noise. The result has the area's size.
QImage noiseImage(QRect area, std::uint64_t seed);

// Colour between two circles about one centre: `inner` up to radius0, `outer` from radius1 on,
// mixed linearly (on the unpremultiplied colour) in between. Distances are to pixel centres.
struct RadialGradient {
    QPointF centre;
    double radius0 = 0.0;
    double radius1 = 0.0;
    QColor inner;
    QColor outer;
};

QImage radialGradientImage(QSize size, const RadialGradient& gradient);

} // namespace pal::imageops
