#pragma once
// Images made from numbers: noise and radial gradients.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRect>

#include "imageops/SplitMix64.h"

#include <cstdint>

namespace pal::imageops {

// The endless noise field behind noiseImage, for filters that fold noise into their own pixel
// loop: bits(rowKey(y), x) are 64 random bits of pixel (x, y). Its lowest four bytes are
// noiseImage's blue, green, red (before premultiplying) and alpha; the upper four are spare.
class NoiseField {
public:
    explicit NoiseField(std::uint64_t seed) : key_(splitMix64(seed)) {}

    std::uint64_t rowKey(int y) const { return splitMix64(key_ ^ std::uint64_t(std::uint32_t(y))); }
    static std::uint64_t bits(std::uint64_t rowKey, int x)
    {
        return splitMix64(rowKey ^ (std::uint64_t(std::uint32_t(x)) << 32));
    }
    static unsigned alpha(std::uint64_t bits) { return unsigned(bits >> 24) & 0xFFu; }

private:
    std::uint64_t key_;
};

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
