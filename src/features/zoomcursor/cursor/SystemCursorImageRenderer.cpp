#include "features/zoomcursor/cursor/SystemCursorImageRenderer.h"

#include "features/zoomcursor/cursor/SystemCursorShapes.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/ImageCache.h"
#include "project/ColorComponentsQt.h"
#include "imageops/Morphology.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

// A cursor drawn hundreds of pixels high is already absurd; this only stops wild inputs from
// allocating huge bitmaps.
constexpr int maxBitmapSide = 4096;
// 128 entries of a large cursor (about 200 × 200 pixels) come to 20 MB; the budget is a guard.
constexpr qint64 cacheBudgetBytes = 64LL << 20;

ImageCache& cache()
{
    static ImageCache shared(cacheBudgetBytes, SystemCursorImageRenderer::cacheEntryLimit);
    return shared;
}

// NaN counts as the lower limit.
double atLeast(double value, double lower)
{
    return value >= lower ? value : lower;
}

QString cacheKey(CursorType type, double s, double k, const ColorComponents& tint, const ColorComponents& border,
                 double b)
{
    // QString::number formats the same in every locale.
    const auto n = [](double v, int decimals) { return QString::number(v, 'f', decimals); };
    const auto color = [&n](const ColorComponents& c) {
        return n(c.red, 4) + u',' + n(c.green, 4) + u',' + n(c.blue, 4) + u',' + n(c.opacity, 4);
    };
    return QString::fromLatin1(rawValue(type)) + u'|' + n(s, 3) + u'|' + n(k, 3) + u'|' + color(tint) + u'|'
           + color(border) + u'|' + n(b, 3);
}

// Keeps the image's coverage and replaces its colour.
void colourCoverage(QImage& image, const QColor& color)
{
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
}

void drawIBeam(QPainter& painter, const QRectF& box, double p)
{
    const double w = std::max(0.105 * p, 1.0);
    const double h = w / 2.0;
    const double middle = box.center().x();
    const double reach = std::max(box.width() / 2.0 - h, w);
    const double top = box.top() + h;
    const double bottom = box.bottom() - h;
    QPainterPath strokes;
    strokes.moveTo(middle, bottom);
    strokes.lineTo(middle, top);
    strokes.moveTo(middle - reach, top);
    strokes.lineTo(middle + reach, top);
    strokes.moveTo(middle - reach, bottom);
    strokes.lineTo(middle + reach, bottom);
    painter.strokePath(strokes, QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

} // namespace

std::optional<SystemCursorImageRenderer::RenderedImage> SystemCursorImageRenderer::render(
    CursorType cursorType, double size, double displayScale, const ColorComponents& tint,
    const ColorComponents& border, double borderWidth)
{
    const double s = atLeast(size, 1.0);
    const double k = atLeast(displayScale, 1.0);
    const double b = atLeast(borderWidth, 0.0);
    if (!std::isfinite(s) || !std::isfinite(k) || !std::isfinite(b))
        return std::nullopt;
    const QString key = cacheKey(cursorType, s, k, tint, border, b);
    const QPointF hotspot = systemCursorHotspot(cursorType) * s;
    // Bitmaps carry their padding in their offset, so a cached one finds its hotspot again.
    const auto rendered = [&](const QImage& image) {
        const double pad = image.offset().x() / k;
        return RenderedImage{image, QSizeF(image.width() / k, image.height() / k), k, hotspot + QPointF(pad, pad)};
    };
    if (auto cached = cache().find(key))
        return rendered(*cached);

    const double p = s * k;
    const auto shape = systemCursorShape(cursorType);
    const QSizeF box = shape ? QSizeF(shape->box.width() * p, shape->box.height() * p) : QSizeF(systemTextCursorWidth * p, p);
    if (!(box.width() > 0 && box.height() > 0))
        return std::nullopt;
    const double borderPixels = b * k;
    const double pad = borderPixels > 0 ? std::ceil(borderPixels + 0.16 * box.width()) : 0.0;
    const double width = std::ceil(box.width()) + 2 * pad;
    const double height = std::ceil(box.height()) + 2 * pad;
    if (width < 1 || height < 1 || width > maxBitmapSide || height > maxBitmapSide)
        return std::nullopt;

    QImage glyph = makeImage(QSize(int(width), int(height)));
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing, true);
        const QRectF placed(pad, pad, box.width(), box.height());
        if (shape) {
            painter.translate(pad, pad);
            painter.scale(p, p);
            painter.fillPath(shape->area, Qt::white);
        } else {
            drawIBeam(painter, placed, p);
        }
    }
    colourCoverage(glyph, paintableQColor(tint));

    QImage result = glyph;
    if (borderPixels > 0.01) {
        QImage ring = imageops::morphologyMaximum(glyph, borderPixels);
        if (!ring.isNull()) {
            colourCoverage(ring, paintableQColor(border));
            QPainter painter(&ring);
            painter.drawImage(0, 0, glyph);
            painter.end();
            result = ring;
        }
    }
    result.setDevicePixelRatio(k);
    result.setOffset(QPoint(int(pad), int(pad)));
    cache().insert(key, result);
    return rendered(result);
}

} // namespace pal
