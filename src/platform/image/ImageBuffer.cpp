#include "platform/image/ImageBuffer.h"

namespace pal {

PixelView pixelView(QImage& image)
{
    if (image.isNull() || image.format() != imageFormat)
        return {};
    return {image.bits(), image.width(), image.height(), image.bytesPerLine()};
}

ConstPixelView pixelView(const QImage& image)
{
    if (image.isNull() || image.format() != imageFormat)
        return {};
    return {image.constBits(), image.width(), image.height(), image.bytesPerLine()};
}

QImage makeImage(QSize size)
{
    if (size.isEmpty())
        return {};
    QImage image(size, imageFormat);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

QImage makeUnclearedImage(QSize size)
{
    if (size.isEmpty())
        return {};
    return QImage(size, imageFormat);
}

QImage toImageFormat(const QImage& image)
{
    if (image.isNull() || image.format() == imageFormat)
        return image;
    return image.convertToFormat(imageFormat);
}

QImage toImageFormat(QImage&& image)
{
    if (image.isNull() || image.format() == imageFormat)
        return std::move(image);
    return std::move(image).convertToFormat(imageFormat);
}

} // namespace pal
