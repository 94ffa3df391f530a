#include "features/decorations/deviceframe/DeviceFrameRenderer.h"

#include "platform/image/ImageBuffer.h"
#include "project/CanvasSettings.h"
#include "ui/surfaces/Shapes.h"

#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pal::DeviceFrameRenderer {
namespace {

constexpr double tabletScreenCornerFactor = 0.06;
constexpr double phoneScreenCornerFactor = 0.2;
const QColor placeholderColor(142, 142, 147, 153); // grey at 0.6 opacity

// Device pixels per painter unit, so the screen layer is as sharp as the target.
double layerScale(const QPainter& painter)
{
    const double transformScale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const double deviceRatio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double scale = transformScale * deviceRatio;
    return scale > 0 && std::isfinite(scale) ? scale : 1.0;
}

QSize layerPixels(const QRectF& frame, double scale)
{
    return {std::max(1, int(std::ceil(frame.width() * scale))), std::max(1, int(std::ceil(frame.height() * scale)))};
}

// The content cut to the screen's shape, as a layer of `pixels` covering the frame.
QImage screenLayer(const QRectF& frame, QSize pixels, const QRectF& screen, const ContentPainter& content,
                   const std::optional<QImage>& mask, DeviceClass family)
{
    QImage layer = makeImage(pixels);
    QPainter p(&layer);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    p.scale(pixels.width() / frame.width(), pixels.height() / frame.height());
    p.translate(-frame.topLeft());
    if (content)
        content(p, screen);
    // Destination-in must cover every pixel of the layer, so a stand-in mask is a whole picture too.
    QImage shape;
    if (!mask) {
        shape = makeImage(pixels);
        QPainter s(&shape);
        s.setRenderHint(QPainter::Antialiasing);
        s.setTransform(p.transform());
        s.fillPath(Shapes::roundedRect(screen, fallbackScreenCornerRadius(family, screen.size())), Qt::white);
    }
    p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    p.resetTransform();
    p.drawImage(QPointF(0, 0), mask ? *mask : shape);
    p.end();
    return layer;
}

} // namespace

double frameAspectRatio(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                        DeviceOrientationMode orientation)
{
    const PixelSize size = turnedFrameSize(resolvedAsset(definition, colorID, orientation));
    return size.height > 0 ? size.width / size.height : 1.0;
}

QRectF fittedRect(const QRectF& available, double aspectRatio)
{
    return CanvasSettings::contentRect(available.size(), 0, aspectRatio).translated(available.topLeft());
}

QRectF contentRect(const QRectF& frame, const NormalizedRect& screen)
{
    const QSizeF size(frame.width() * screen.width, frame.height() * screen.height);
    const QPointF centre(frame.left() + (screen.x + screen.width * 0.5) * frame.width(),
                         frame.top() + (screen.y + screen.height * 0.5) * frame.height());
    QRectF rect(QPointF(), size);
    rect.moveCenter(centre);
    return rect;
}

double fallbackScreenCornerRadius(DeviceClass family, const QSizeF& screen)
{
    const double factor = family == DeviceClass::iPad ? tabletScreenCornerFactor : phoneScreenCornerFactor;
    return std::min(screen.width(), screen.height()) * factor;
}

double placeholderCornerRadius(double frameWidth)
{
    return frameWidth * 0.08;
}

double placeholderLineWidth(double frameWidth)
{
    return std::max(frameWidth * 0.01, 2.0);
}

void paint(QPainter& painter, const QRectF& frame, const DeviceFrameDefinition& definition,
           const std::optional<std::string>& colorID, DeviceOrientationMode orientation, const ContentPainter& content,
           DeviceFrameImages& images)
{
    if (frame.isEmpty())
        return;
    const QRectF screen = contentRect(frame, screenRect(definition, colorID, orientation));
    const QSize pixels = layerPixels(frame, layerScale(painter));
    const auto mask = images.image(DeviceFrameImageKind::mask, definition, colorID, orientation, pixels);
    const auto picture = images.image(DeviceFrameImageKind::frame, definition, colorID, orientation, pixels);

    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.drawImage(frame, screenLayer(frame, pixels, screen, content, mask, definition.deviceFamily));
    if (picture)
        painter.drawImage(frame, *picture);
    else
        Shapes::strokeInside(painter, frame, placeholderCornerRadius(frame.width()), placeholderColor,
                             placeholderLineWidth(frame.width()));
    painter.restore();
}

} // namespace pal::DeviceFrameRenderer
