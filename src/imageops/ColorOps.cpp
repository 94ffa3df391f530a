#include "imageops/ColorOps.h"

#include "imageops/PixelLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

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

bool isOpaque(const QImage& image, QRect region)
{
    if (!image.hasAlphaChannel())
        return true;
    region = detail::clippedRegion(image, region);
    if (region.isEmpty())
        return true;
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        return isOpaque(image.copy(region).convertToFormat(QImage::Format_ARGB32));
    // Alpha is the top byte of each 32-bit pixel: the AND of a row's pixels keeps it whole only
    // when every one has it whole.
    for (int y = region.top(); y <= region.bottom(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y)) + region.left();
        std::uint32_t all = 0xffffffffu;
        for (int x = 0; x < region.width(); ++x)
            all &= row[x];
        if ((all >> 24) != 0xffu)
            return false;
    }
    return true;
}

void multiplyAlpha(QImage& image, double factor, QRect region)
{
    const float k = float(std::clamp(factor, 0.0, 1.0));
    if (k == 1.0f)
        return;
    // Premultiplied: scaling alpha scales every stored channel.
    detail::forEachPixel(image, region, [&](Vec4& p, int, int) { p *= k; });
}

RgbF saturationContrast(RgbF c, float saturation, float contrast)
{
    const float luma = lumaRed * c.red + lumaGreen * c.green + lumaBlue * c.blue;
    const auto adjust = [&](float v) { return ((luma + (v - luma) * saturation) - 0.5f) * contrast + 0.5f; };
    return {adjust(c.red), adjust(c.green), adjust(c.blue)};
}

void adjustSaturationContrast(QImage& image, double saturation, double contrast, QRect region)
{
    const float s = float(saturation);
    const float k = float(contrast);
    detail::forEachPixel(image, region, [&](Vec4& p, int, int) {
        const Vec4 c = unpremultiplied(p);
        const RgbF adjusted = saturationContrast({c[2], c[1], c[0]}, s, k);
        p = premultiplied(Vec4{adjusted.blue, adjusted.green, adjusted.red, c[3]});
    });
}

double vignetteScale(double distance, double radius, double intensity, double falloff)
{
    const double inner = radius * (1.0 - falloff);
    const double outer = radius * (1.0 + falloff);
    double w = outer > inner ? std::clamp((distance - inner) / (outer - inner), 0.0, 1.0)
                             : (distance >= outer ? 1.0 : 0.0);
    w = w * w * (3.0 - 2.0 * w);
    return std::max(0.0, 1.0 - intensity * w);
}

void applyVignette(QImage& image, QPointF centre, double radius, double intensity, double falloff,
                   QRect region)
{
    detail::forEachPixel(image, region, [&](Vec4& p, int x, int y) {
        const double d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
        const float scale = float(vignetteScale(d, radius, intensity, falloff));
        const float alpha = p[3];
        p *= scale;
        p[3] = alpha; // storePixel keeps colour within alpha when brightening
    });
}

QImage maskToAlpha(QImage mask)
{
    QImage result = toImageFormat(std::move(mask));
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
