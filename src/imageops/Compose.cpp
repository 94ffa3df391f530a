#include "imageops/Compose.h"

#include "platform/image/ImageBuffer.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace pal::imageops {

void screenBlend(QImage& destination, const QImage& source, QPoint at)
{
    if (destination.isNull() || source.isNull())
        return;
    if (destination.format() != imageFormat)
        destination = toImageFormat(destination);
    QPainter painter(&destination);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.drawImage(at, source);
}

QImage aspectFill(const QImage& image, QSize target)
{
    if (image.isNull() || target.isEmpty())
        return image;
    const double factor = std::max(double(target.width()) / image.width(), double(target.height()) / image.height());
    const QSize scaled(std::max(target.width(), int(std::lround(image.width() * factor))),
                       std::max(target.height(), int(std::lround(image.height() * factor))));
    const QImage resized = toImageFormat(image).scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QPoint offset((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2);
    return resized.copy(QRect(offset, target));
}

QImage rotateQuarterTurns(const QImage& image, int turns)
{
    const int t = ((turns % 4) + 4) % 4;
    if (t == 0 || image.isNull())
        return image;
    // QTransform turns clockwise on screen for positive angles (y points down).
    return image.transformed(QTransform().rotate(-90.0 * t));
}

} // namespace pal::imageops
