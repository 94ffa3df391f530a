#include "imageops/Generators.h"

#include "platform/image/ImageBuffer.h"
#include "imageops/ParallelRows.h"
#include "imageops/PixelMath.h"

#include <algorithm>
#include <cmath>

namespace pal::imageops {
using detail::Vec4;

QImage noiseImage(QRect area, std::uint64_t seed)
{
    QImage result = makeUnclearedImage(area.size()); // every pixel is written
    if (result.isNull())
        return result;
    const PixelView view = pixelView(result);
    const NoiseField field(seed);
    parallelFor(area.height(), area.width(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* p = view.row(y);
            const std::uint64_t rowKey = field.rowKey(area.top() + y);
            for (int x = 0; x < area.width(); ++x, p += 4) {
                const std::uint64_t bits = NoiseField::bits(rowKey, area.left() + x);
                const unsigned alpha = NoiseField::alpha(bits);
                for (int c = 0; c < 3; ++c) {
                    const unsigned value = unsigned(bits >> (8 * c)) & 0xFFu;
                    p[c] = std::uint8_t((value * alpha + 127) / 255);
                }
                p[3] = std::uint8_t(alpha);
            }
        }
    });
    return result;
}

QImage radialGradientImage(QSize size, const RadialGradient& g)
{
    QImage result = makeUnclearedImage(size); // every pixel is written
    if (result.isNull())
        return result;
    const PixelView view = pixelView(result);
    // Unpremultiplied mixing: colour and alpha mix separately, then premultiply.
    const Vec4 innerColour{float(g.inner.blueF()), float(g.inner.greenF()), float(g.inner.redF()), float(g.inner.alphaF())};
    const Vec4 outerColour{float(g.outer.blueF()), float(g.outer.greenF()), float(g.outer.redF()), float(g.outer.alphaF())};
    const double span = g.radius1 - g.radius0;
    parallelFor(size.height(), size.width(), [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            std::uint8_t* p = view.row(y);
            for (int x = 0; x < size.width(); ++x, p += 4) {
                const double d = std::hypot(x + 0.5 - g.centre.x(), y + 0.5 - g.centre.y());
                const float t = span > 0.0 ? float(std::clamp((d - g.radius0) / span, 0.0, 1.0))
                                           : (d >= g.radius1 ? 1.0f : 0.0f);
                Vec4 c = innerColour + (outerColour - innerColour) * t;
                const float a = c[3] * 255.0f;
                c *= a;
                c[3] = a;
                detail::storePixel(p, c);
            }
        }
    });
    return result;
}

} // namespace pal::imageops
