#include "render/compositor/CursorImages.h"

#include "features/overlays/KeyboardShortcutOverlay.h"
#include "features/overlays/OverlayFonts.h"
#include "features/zoomcursor/cursor/CursorGlyphView.h"
#include "features/zoomcursor/cursor/SystemCursorImageRenderer.h"
#include "platform/image/ImageBuffer.h"
#include "project/CanvasSettings.h"
#include "project/ColorComponentsQt.h"
#include "imageops/ColorOps.h"
#include "imageops/GaussianBlur.h"
#include "imageops/MotionBlur.h"
#include "ui/surfaces/Shapes.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double glyphGridUnits = 32;
// The glyph's picture is twice the cursor size across, so strokes and shadow have room.
constexpr double glyphPictureShare = 2;
constexpr double shadowOpacity = 0.6;
// Shadow blur of each kind of picture; a blur of b spreads like a Gaussian of deviation b / 2.
constexpr double glyphShadowBlurShare = 0.06;  // of the picture's side
constexpr double systemShadowBlurShare = 0.12; // of the cursor size
constexpr double dotShadowBlur = 2;
constexpr double maxSystemBorderPoints = 4;
constexpr double systemBorderReferenceSize = 22;
// Pictures larger than this are not drawn: no canvas needs a cursor that big.
constexpr double maxPictureSide = 4096;
constexpr double motionBlurFilterShare = 0.7;

const QColor badgeFill = QColor::fromRgbF(0.08f, 0.08f, 0.1f, 0.86f);
const QColor badgeOutline = QColor::fromRgbF(1, 1, 1, 0.22f);
constexpr double badgeBottomMarginPoints = 28;

// The picture over its own blurred shadow, grown by `margin` pixels on every side.
QImage withDropShadow(const QImage& picture, double blur, int margin)
{
    const QRect region = picture.rect().adjusted(-margin, -margin, margin, margin);
    QImage result = imageops::gaussianBlur(picture, blur / 2, imageops::EdgeMode::transparent, region);
    if (result.isNull())
        return result;
    imageops::ColorMatrix shadow;
    shadow.red = shadow.green = shadow.blue = {0, 0, 0, 0};
    shadow.alpha = {0, 0, 0, float(shadowOpacity)};
    imageops::applyColorMatrix(result, shadow);
    QPainter painter(&result);
    painter.drawImage(QPoint(margin, margin), picture);
    return result;
}

int shadowMargin(double blur)
{
    return int(std::ceil(blur * 2));
}

bool drawable(double size)
{
    return std::isfinite(size) && size * glyphPictureShare <= maxPictureSide;
}

} // namespace

CursorPictures::CursorPictures(const CursorSettings& settings, const CursorGlyphLibrary& glyphs)
    : m_settings(settings)
    , m_glyphs(glyphs)
{
}

CursorPicture CursorPictures::cursorImage(CursorType type, double size, std::optional<QPointF> hotspotAt) const
{
    const CursorGlyph* glyph = size > 1 && drawable(size) && m_settings.style ? m_glyphs.glyph(*m_settings.style, type)
                                                                               : nullptr;
    if (!glyph)
        return systemCursorImage(type, size);
    const double k = size / glyphGridUnits;
    const int n = int(std::ceil(glyphPictureShare * size));
    QImage bitmap = makeImage(QSize(n, n));
    if (bitmap.isNull())
        return systemCursorImage(type, size);
    // The fraction of a pixel by which the unshifted picture's corner would miss the pixel grid.
    QPointF phase;
    if (hotspotAt && std::isfinite(hotspotAt->x()) && std::isfinite(hotspotAt->y())) {
        const QPointF corner = *hotspotAt - QPointF(n / 2.0, n / 2.0);
        phase = corner - QPointF(std::floor(corner.x()), std::floor(corner.y()));
    }
    {
        QPainter painter(&bitmap);
        painter.translate(phase);
        const CursorGlyphView view{*glyph,
                                   k,
                                   paintableQColor(m_settings.effectiveStyleColor()),
                                   paintableQColor(m_settings.effectiveStyleBorderColor()),
                                   m_settings.effectiveStyleBorderWidthMultiplier(),
                                   type == CursorType::resizeUpDown ? 90.0 : 0.0,
                                   glyph->hotspot,
                                   double(n)};
        view.paint(painter);
    }
    QImage shadowed = withDropShadow(bitmap, n * glyphShadowBlurShare, 0);
    if (shadowed.isNull())
        return systemCursorImage(type, size);
    return {std::move(shadowed), QPointF(n / 2.0, n / 2.0) + phase};
}

CursorPicture CursorPictures::systemCursorImage(CursorType type, double size) const
{
    const ColorComponents fill = m_settings.effectiveStyleColor();
    const ColorComponents border = m_settings.effectiveStyleBorderColor();
    const double requested = m_settings.effectiveSystemBorderWidth();
    const double points = requested > 0 ? std::min(requested, maxSystemBorderPoints) : 0.0;
    const double borderWidth = points * size / systemBorderReferenceSize;
    if (size > 1 && drawable(size)) {
        const auto picture = SystemCursorImageRenderer::render(type, size, 1, fill, border, borderWidth);
        if (picture && picture->image.width() >= 1 && picture->image.height() >= 1) {
            QImage source = picture->image;
            source.setDevicePixelRatio(1);
            const double blur = size * systemShadowBlurShare;
            const int margin = shadowMargin(blur);
            QImage shadowed = withDropShadow(source, blur, margin);
            if (!shadowed.isNull())
                return {std::move(shadowed), picture->hotspot * picture->displayScale + QPointF(margin, margin)};
        }
    }
    return dotCursorImage(size, fill, border, borderWidth);
}

CursorPicture CursorPictures::dotCursorImage(double size, const ColorComponents& fill, const ColorComponents& border,
                                             double borderWidth)
{
    const double d = std::isfinite(size) ? std::max(size, 1.0) : 1.0;
    const double bw = std::isfinite(borderWidth) ? std::max(borderWidth, 0.0) : 0.0;
    const double t = d + 2 * bw;
    if (!(t <= maxPictureSide))
        return {};
    const int side = int(std::ceil(t));
    QImage bitmap = makeImage(QSize(side, side));
    if (bitmap.isNull())
        return {};
    {
        QPainter painter(&bitmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (bw > 0) {
            painter.setBrush(paintableQColor(border));
            painter.drawEllipse(QRectF(0, 0, t, t));
        }
        painter.setBrush(paintableQColor(fill));
        painter.drawEllipse(QRectF(bw, bw, d, d));
    }
    const int margin = shadowMargin(dotShadowBlur);
    QImage shadowed = withDropShadow(bitmap, dotShadowBlur, margin);
    if (shadowed.isNull())
        return {};
    return {std::move(shadowed), QPointF(side / 2.0 + margin, side / 2.0 + margin)};
}

MotionBlurredCursor applyCursorMotionBlur(const CursorPicture& cursor, const ZoomMotionBlurEffect& effect)
{
    if (!(effect.radius > 0) || !std::isfinite(effect.radius) || !std::isfinite(effect.angle) || cursor.image.isNull())
        return {cursor, std::nullopt, 0};
    const double radius = effect.radius * motionBlurFilterShare;
    const int grow = int(std::ceil(radius)) + 1;
    const QRect region = cursor.image.rect().adjusted(-grow, -grow, grow, grow);
    QImage blurred = imageops::motionBlur(cursor.image, radius, effect.angle, imageops::EdgeMode::transparent, region);
    if (blurred.isNull())
        return {cursor, std::nullopt, 0};
    MotionBlurredCursor result{{std::move(blurred), cursor.hotspot + QPointF(grow, grow)}, std::nullopt, 0};
    if (effect.echoOpacity > CursorPictures::hiddenEchoOpacity) {
        // The effect's offset has y pointing up.
        result.echoOffset = QPointF(effect.echoOffset.x(), -effect.echoOffset.y());
        result.echoOpacity = std::min(effect.echoOpacity, 1.0);
    }
    return result;
}

void drawClickRing(QPainter& painter, QPointF centre, const ClickEffectRing& ring, double scale)
{
    const double d = ring.diameter * scale;
    const double l = ring.lineWidth * scale;
    if (!(d > 0) || !(d <= maxPictureSide) || !std::isfinite(l) || !(ring.opacity > 0))
        return;
    const double inner = std::max(d - l, 0.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, float(std::min(ring.opacity, 1.0))), std::max(l, 0.0)));
    painter.drawEllipse(centre, inner / 2, inner / 2);
    painter.restore();
}

std::optional<KeyboardBadge> KeyboardBadge::layout(const QString& label, const KeyboardOverlaySettings& settings,
                                                   double scale, QSizeF canvas)
{
    KeyboardBadgeMetrics metrics = KeyboardBadgeMetrics::forLabelScale(settings.labelScale);
    metrics.fontSize *= scale;
    metrics.horizontalPadding *= scale;
    metrics.verticalPadding *= scale;
    const QSizeF size = metrics.badgeSize(label);
    if (!(size.width() >= 1) || !(size.height() >= 1) || size.width() > maxPictureSide * 4
        || size.height() > maxPictureSide)
        return std::nullopt;
    // Placed as its whole-pixel picture would be: that picture's centre on the badge's line.
    const double pictureWidth = std::ceil(size.width());
    const double pictureHeight = std::ceil(size.height());
    const QPointF corner(canvas.width() / 2 - pictureWidth / 2,
                         canvas.height() - badgeBottomMarginPoints * scale - pictureHeight);
    KeyboardBadge badge;
    badge.label = label;
    badge.capsule = QRectF(corner, size);
    badge.fontSize = metrics.fontSize;
    badge.textOrigin = corner + QPointF(metrics.horizontalPadding, metrics.verticalPadding);
    badge.outlineInset = std::max(0.5 * scale, 0.5);
    return badge;
}

void KeyboardBadge::draw(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::capsule(capsule), badgeFill);
    const QRectF inset = capsule.adjusted(outlineInset, outlineInset, -outlineInset, -outlineInset);
    if (!inset.isEmpty())
        painter.strokePath(Shapes::capsule(inset), QPen(badgeOutline, 2 * outlineInset));
    const QFont font = overlayFont(std::nullopt, OverlayTextWeight::semibold, fontSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(textOrigin + QPointF(0, overlayFontMetrics(font).ascent()), label);
    painter.restore();
}

} // namespace pal
