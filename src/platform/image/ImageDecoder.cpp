#include "platform/image/ImageDecoder.h"

#include "platform/image/HeifFile.h"
#include "platform/image/ImageBuffer.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// Qt formats we accept; the plugins also read GIF, BMP, TIFF, SVG and more, which no caller asks for.
bool isAcceptedQtFormat(const QByteArray& format)
{
    return format == "png" || format == "jpeg" || format == "jpg" || format == "webp";
}

constexpr int headBytes = 64;
// Qt's allocation guard, in megabytes, set a little above maxImagePixels so that our own
// check decides.
constexpr int qtAllocationLimitMegabytes = int(maxImagePixels * 4 / (1024 * 1024)) + 16;

enum class Kind { heif, qt };

struct Probe {
    Kind kind = Kind::qt;
};

std::expected<Probe, ImageError> probe(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return std::unexpected(ImageError::fileNotFound);
    if (!info.isFile())
        return std::unexpected(ImageError::unreadable);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(ImageError::unreadable);
    const QByteArray head = file.read(headBytes);
    if (heif::looksLikeHeif(head))
        return Probe{Kind::heif};
    return Probe{Kind::qt};
}

// A reader that trusts the content, not the name, and refuses what we do not accept.
std::expected<std::unique_ptr<QImageReader>, ImageError> openQtReader(const QString& path)
{
    auto reader = std::make_unique<QImageReader>(path);
    reader->setDecideFormatFromContent(true);
    reader->setAllocationLimit(qtAllocationLimitMegabytes);
    reader->setAutoTransform(true);
    if (!reader->canRead())
        return std::unexpected(ImageError::notAnImage);
    if (!isAcceptedQtFormat(reader->format()))
        return std::unexpected(ImageError::unsupportedFormat);
    return reader;
}

bool swapsSides(QImageIOHandler::Transformations transformation)
{
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}

QSize fitted(QSize size, int maxPixelSize)
{
    const int longest = std::max(size.width(), size.height());
    if (maxPixelSize <= 0 || longest <= maxPixelSize)
        return size;
    const double factor = double(maxPixelSize) / longest;
    return {std::max(1, int(std::lround(size.width() * factor))),
            std::max(1, int(std::lround(size.height() * factor)))};
}

std::expected<QImage, ImageError> decodeWithQt(const QString& path, DecodeOptions options)
{
    auto reader = openQtReader(path);
    if (!reader)
        return std::unexpected(reader.error());
    const QSize stored = (*reader)->size();
    if (stored.isValid() && qint64(stored.width()) * stored.height() > maxImagePixels)
        return std::unexpected(ImageError::tooLarge);
    // The scaled size is in the file's stored orientation; the turn comes after.
    if (options.maxPixelSize > 0 && stored.isValid())
        (*reader)->setScaledSize(fitted(stored, options.maxPixelSize));
    QImage image = (*reader)->read();
    if (image.isNull())
        return std::unexpected(ImageError::damaged);
    image = toImageFormat(std::move(image));
    if (image.isNull())
        return std::unexpected(ImageError::tooLarge);
    return image;
}

} // namespace

QString describe(ImageError error)
{
    switch (error) {
    case ImageError::fileNotFound:
        return QCoreApplication::translate("ImageError", "The picture file could not be found.");
    case ImageError::unreadable:
        return QCoreApplication::translate("ImageError", "The picture file could not be opened for reading.");
    case ImageError::notAnImage:
        return QCoreApplication::translate("ImageError", "The file is not a picture.");
    case ImageError::unsupportedFormat:
        return QCoreApplication::translate(
            "ImageError", "This picture format is not supported. Use PNG, JPEG, HEIC or WebP.");
    case ImageError::damaged:
        return QCoreApplication::translate("ImageError", "The picture file is damaged and could not be decoded.");
    case ImageError::tooLarge:
        return QCoreApplication::translate("ImageError", "The picture is too large to open.");
    }
    return {};
}

std::expected<QImage, ImageError> decodeImage(const QString& path, DecodeOptions options)
{
    const auto probed = probe(path);
    if (!probed)
        return std::unexpected(probed.error());
    if (probed->kind == Kind::qt)
        return decodeWithQt(path, options);
    auto image = heif::decode(path);
    if (!image)
        return image;
    const QSize target = fitted(image->size(), options.maxPixelSize);
    if (target != image->size())
        return image->scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::expected<QSize, ImageError> readImageSize(const QString& path)
{
    const auto probed = probe(path);
    if (!probed)
        return std::unexpected(probed.error());
    if (probed->kind == Kind::heif)
        return heif::readSize(path);
    auto reader = openQtReader(path);
    if (!reader)
        return std::unexpected(reader.error());
    const QSize stored = (*reader)->size();
    if (!stored.isValid())
        return std::unexpected(ImageError::damaged);
    return swapsSides((*reader)->transformation()) ? stored.transposed() : stored;
}

} // namespace pal
