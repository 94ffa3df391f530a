#include "editor/inspectors/look/LookThumbnails.h"

#include "features/decorations/deviceframe/DeviceFrameDefinition.h"
#include "features/decorations/deviceframe/DeviceFrameRenderer.h"
#include "features/zoomcursor/cursor/CursorStyleThumbnail.h"
#include "features/zoomcursor/cursor/SystemCursorImageRenderer.h"
#include "project/ScreenProjection.h"
#include "project/Transform3DQt.h"
#include "imageops/ProjectiveDraw.h"
#include "ui/surfaces/Shapes.h"
#include "ui/tokens/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pal::lookthumbnails {

namespace {

constexpr double tileCornerRadius = 11;
// The card lies in the middle half of the preset's canvas, so that a pose at twice the size still
// shows whole.
constexpr double cardShareOfCanvas = 0.5;
// The pixels of the little screen drawn on the card.
constexpr QSize cardScreenPixels{192, 108};

QString number(double value) { return QString::number(value, 'g', 17); }

QString colorText(const ColorComponents& c)
{
    return number(c.red) + u',' + number(c.green) + u',' + number(c.blue) + u',' + number(c.opacity);
}

QString poseText(const ScreenMotionPose& p)
{
    return number(p.tiltX) + u',' + number(p.tiltY) + u',' + number(p.spinZ) + u',' + number(p.perspective) + u','
           + number(p.scale) + u',' + number(p.offsetX) + u',' + number(p.offsetY);
}

QImage blankImage(QSizeF points, double devicePixelRatio)
{
    const QSize pixels(std::max(1, int(std::ceil(points.width() * devicePixelRatio))),
                       std::max(1, int(std::ceil(points.height() * devicePixelRatio))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(devicePixelRatio);
    image.fill(Qt::transparent);
    return image;
}

// A window on a desktop, as a screen recording shows one: the picture that rides on the card.
QImage cardScreen()
{
    QImage screen(cardScreenPixels, QImage::Format_ARGB32_Premultiplied);
    screen.fill(QColor(34, 38, 52));
    QPainter painter(&screen);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF window(18, 14, 156, 82);
    painter.fillPath(Shapes::roundedRect(window, 6), QColor(236, 238, 244));
    painter.fillRect(QRectF(window.left(), window.top() + 6, window.width(), 10), QColor(206, 210, 222));
    painter.fillRect(QRectF(window.left(), window.top(), window.width(), 8), QColor(206, 210, 222));
    painter.fillRect(QRectF(window.left() + 10, window.top() + 26, 60, 7), Theme::accent());
    for (int line = 0; line < 4; ++line)
        painter.fillRect(QRectF(window.left() + 10, window.top() + 42 + line * 9, 110 - line * 18, 4), QColor(160, 166, 182));
    return screen;
}

QFuture<EditorImageCache::Result> loaded(EditorImageCache& cache, const QString& key, std::function<QImage()> draw)
{
    return cache.rendered(key, [draw = std::move(draw)]() -> EditorImageCache::Result {
        QImage image = draw();
        if (image.isNull())
            return std::nullopt;
        return image;
    });
}

} // namespace

QImage cursorStyleTile(CursorStyleID style, double devicePixelRatio)
{
    return CursorStyleThumbnail{style, cursorTileSide}.image(devicePixelRatio);
}

QString cursorStyleTileKey(CursorStyleID style, double devicePixelRatio)
{
    return QStringLiteral("cursor-style:") + QString::fromLatin1(rawValue(style)) + u'@' + number(devicePixelRatio);
}

QImage systemCursorTile(const ColorComponents& tint, const ColorComponents& border, double borderWidth,
                        double devicePixelRatio)
{
    QImage tile = blankImage({cursorTileSide, cursorTileSide}, devicePixelRatio);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(Shapes::roundedRect(QRectF(0, 0, cursorTileSide, cursorTileSide), tileCornerRadius),
                     Theme::surface());
    const auto arrow = SystemCursorImageRenderer::render(CursorType::arrow, systemCursorSize, systemCursorDisplayScale,
                                                         tint, border, borderWidth);
    if (arrow) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF placed(QPointF((cursorTileSide - arrow->size.width()) / 2, (cursorTileSide - arrow->size.height()) / 2),
                            arrow->size);
        painter.drawImage(placed, arrow->image);
    }
    return tile;
}

QString systemCursorTileKey(const ColorComponents& tint, const ColorComponents& border, double borderWidth,
                            double devicePixelRatio)
{
    return QStringLiteral("system-cursor:") + colorText(tint) + u'|' + colorText(border) + u'|' + number(borderWidth)
           + u'@' + number(devicePixelRatio);
}

QImage deviceFrameIcon(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID, double side,
                       double devicePixelRatio)
{
    QImage icon = blankImage({side, side}, devicePixelRatio);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const DeviceOrientationMode upright = DeviceOrientationMode::portrait;
    const QRectF frame = DeviceFrameRenderer::fittedRect(
        QRectF(0, 0, side, side), DeviceFrameRenderer::frameAspectRatio(definition, colorID, upright));
    // The screen as the renderer draws it without a mask, dark, under the frame picture; the
    // picture is decoded straight at this size, so no full-size picture is read for a menu.
    const QRectF screen = DeviceFrameRenderer::contentRect(frame, screenRect(definition, colorID, upright));
    const double screenRadius = DeviceFrameRenderer::fallbackScreenCornerRadius(definition.deviceFamily, screen.size());
    painter.fillPath(Shapes::roundedRect(screen, screenRadius), QColor(18, 20, 28));
    const int pixels = int(std::ceil(std::max(frame.width(), frame.height()) * devicePixelRatio));
    if (const auto picture = DeviceFrameImages::shared().smallFrame(definition, colorID, upright, pixels))
        painter.drawImage(frame, *picture);
    else
        Shapes::strokeInside(painter, frame, DeviceFrameRenderer::placeholderCornerRadius(frame.width()),
                             Theme::textTertiary(), DeviceFrameRenderer::placeholderLineWidth(frame.width()));
    return icon;
}

QString deviceFrameIconKey(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                           double side, double devicePixelRatio)
{
    return QStringLiteral("device-frame:") + QString::fromStdString(definition.id) + u'|'
           + QString::fromStdString(colorID.value_or(std::string())) + u'|' + number(side) + u'@'
           + number(devicePixelRatio);
}

QImage motionPicture(const ScreenMotion3D& motion, QSizeF size, double devicePixelRatio)
{
    QImage picture = blankImage(size, devicePixelRatio);
    const QRectF canvas(QPointF(0, 0), size);
    const QRectF card(canvas.center() - QPointF(size.width(), size.height()) * cardShareOfCanvas / 2,
                      size * cardShareOfCanvas);
    const double cornerRadius = card.height() * 0.06;
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shapes::roundedRect(canvas, 8), QColor(20, 22, 30));
        // The start pose as an outline, so that the picture shows where the card comes from.
        const ScreenMotionPose start = motion.startPose.clamped();
        QPainterPath startOutline = Shapes::roundedRect(card, cornerRadius);
        if (!start.isNeutral())
            startOutline = toQTransform(perspectiveTransform(start, card, size)).map(startOutline);
        painter.setPen(QPen(Theme::withOpacity(Theme::accentSoft(), 0.55), 1, Qt::DashLine));
        painter.drawPath(startOutline);
    }
    static const QImage screen = cardScreen();
    const QTransform sourceToCard = QTransform::fromScale(card.width() / screen.width(), card.height() / screen.height())
                                    * QTransform::fromTranslate(card.x(), card.y());
    const ScreenMotionPose end = motion.endPose.clamped();
    const QTransform posed = end.isNeutral() ? QTransform() : toQTransform(perspectiveTransform(end, card, size));
    const QTransform toPixels = QTransform::fromScale(devicePixelRatio, devicePixelRatio);
    imageops::drawProjected(picture, screen, sourceToCard * posed * toPixels,
                            {QRectF(screen.rect()), cornerRadius * screen.height() / card.height()}, screen.rect());
    return picture;
}

QString motionPictureKey(const ScreenMotion3D& motion, QSizeF size, double devicePixelRatio)
{
    return QStringLiteral("motion:") + poseText(motion.startPose) + u'|' + poseText(motion.endPose) + u'|'
           + number(size.width()) + u'x' + number(size.height()) + u'@' + number(devicePixelRatio);
}

QFuture<EditorImageCache::Result> loadCursorStyleTile(EditorImageCache& cache, CursorStyleID style,
                                                      double devicePixelRatio)
{
    return loaded(cache, cursorStyleTileKey(style, devicePixelRatio),
                  [style, devicePixelRatio] { return cursorStyleTile(style, devicePixelRatio); });
}

QFuture<EditorImageCache::Result> loadSystemCursorTile(EditorImageCache& cache, const ColorComponents& tint,
                                                       const ColorComponents& border, double borderWidth,
                                                       double devicePixelRatio)
{
    return loaded(cache, systemCursorTileKey(tint, border, borderWidth, devicePixelRatio),
                  [=] { return systemCursorTile(tint, border, borderWidth, devicePixelRatio); });
}

QFuture<EditorImageCache::Result> loadDeviceFrameIcon(EditorImageCache& cache, const DeviceFrameDefinition& definition,
                                                      const std::optional<std::string>& colorID, double side,
                                                      double devicePixelRatio)
{
    return loaded(cache, deviceFrameIconKey(definition, colorID, side, devicePixelRatio),
                  [=] { return deviceFrameIcon(definition, colorID, side, devicePixelRatio); });
}

QFuture<EditorImageCache::Result> loadMotionPicture(EditorImageCache& cache, const ScreenMotion3D& motion, QSizeF size,
                                                    double devicePixelRatio)
{
    return loaded(cache, motionPictureKey(motion, size, devicePixelRatio),
                  [=] { return motionPicture(motion, size, devicePixelRatio); });
}

} // namespace pal::lookthumbnails
