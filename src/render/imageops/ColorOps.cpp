#include "render/imageops/ColorOps.h"

#include "render/imageops/PixelLoop.h"

#include <algorithm>
#include <cmath>

namespace pal::imageops {
namespace {

using detail::Vec4;
using detail::splat;

constexpr float lumaRed = 0.2126f;
constexpr float lumaGreen = 0.7152f;
constexpr float lumaBlue = 0.0722f;

// Stored pixel (B, G, R, A premultiplied, 0...255) to unpremultiplied (B, G, R, A) in 0...1.
Vec4 unpremultiplied(Vec4 p)
{
    const float a = p[3];
    if (a <= 0.0f)
        return Vec4{};
    const float k = 1.0f / a;
    return Vec4{p[0] * k, p[1] * k, p[2] * k, a / 255.0f};
}

Vec4 premultiplied(Vec4 c)
{
    c = c < splat(0.0f) ? splat(0.0f) : c;
    c = c > splat(1.0f) ? splat(1.0f) : c;
    const float a = c[3] * 255.0f;
    return Vec4{c[0] * a, c[1] * a, c[2] * a, a};
}

float dot(const std::array<float, 4>& v, Vec4 bgra)
{
    return v[0] * bgra[2] + v[1] * bgra[1] + v[2] * bgra[0] + v[3] * bgra[3];
}

} // namespace

void applyColorMatrix(QImage& image, const ColorMatrix& m, QRect region)
{
    detail::forEachPixel(image, region, [&](Vec4& p, int, int) {
        const Vec4 c = unpremultiplied(p);
        p = premultiplied(Vec4{dot(m.blue, c) + m.bias[2], dot(m.green, c) + m.bias[1],
                               dot(m.red, c) + m.bias[0], dot(m.alpha, c) + m.bias[3]});
    });
}

void multiplyAlpha(QImage& image, double factor, QRect region)
{
    const float k = float(std::clamp(factor, 0.0, 1.0));
    if (k == 1.0f)
        return;
    // Premultiplied: scaling alpha scales every stored channel.
    detail::forEachPixel(image, region, [&](Vec4& p, int, int) { p *= k; });
}

void adjustSaturationContrast(QImage& image, double saturation, double contrast, QRect region)
{
    const float s = float(saturation);
    const float k = float(contrast);
    detail::forEachPixel(image, region, [&](Vec4& p, int, int) {
        Vec4 c = unpremultiplied(p);
        const float luma = lumaRed * c[2] + lumaGreen * c[1] + lumaBlue * c[0];
        const float alpha = c[3];
        c = splat(luma) + (c - splat(luma)) * s;
        c = (c - splat(0.5f)) * k + splat(0.5f);
        c[3] = alpha;
        p = premultiplied(c);
    });
}

void applyVignette(QImage& image, QPointF centre, double radius, double intensity, double falloff,
                   QRect region)
{
    const double inner = radius * (1.0 - falloff);
    const double outer = radius * (1.0 + falloff);
    detail::forEachPixel(image, region, [&](Vec4& p, int x, int y) {
        const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
        double w = outer > inner ? std::clamp((d - inner) / (outer - inner), 0.0, 1.0) : (d >= outer ? 1.0 : 0.0);
        w = w * w * (3.0 - 2.0 * w);
        const float scale = float(std::max(0.0, 1.0 - intensity * w));
        const float alpha = p[3];
        p *= scale;
        p[3] = alpha; // storePixel keeps colour within alpha when brightening
    });
}

QImage maskToAlpha(const QImage& mask)
{
    QImage result = toImageFormat(mask);
    if (result.isNull())
        return result;
    result.detach();
    detail::forEachPixel(result, {}, [&](Vec4& p, int, int) {
        const float luma = lumaRed * p[2] + lumaGreen * p[1] + lumaBlue * p[0];
        p = splat(luma);
    });
    return result;
}

} // namespace pal::imageops
