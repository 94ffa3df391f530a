#include "platform/image/ImageDecoder.h"

#include "platform/image/HeifFile.h"
#include "platform/image/ImageBuffer.h"
#include "platform/image/PictureFileChecks.h"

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
// JPEG and WebP files are read whole for the checks the plugins don't make; no picture we accept
// comes near this.
constexpr qint64 maxCheckedFileBytes = qint64(512) << 20;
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

bool isJpeg(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg";
}

std::expected<QByteArray, ImageError> wholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::unexpected(ImageError::unreadable);
    if (file.size() > maxCheckedFileBytes)
        return std::unexpected(ImageError::tooLarge);
    return file.readAll();
}

// The turn the file asks for that the plugin doesn't apply itself: WebP's EXIF orientation.
std::expected<QImageIOHandler::Transformations, ImageError> unappliedTransformation(const QString& path,
                                                                                   const QImageReader& reader)
{
    if (reader.format() != "webp" || reader.transformation() != QImageIOHandler::TransformationNone)
        return QImageIOHandler::TransformationNone;
    const auto bytes = wholeFile(path);
    if (!bytes)
        return std::unexpected(bytes.error());
    const auto orientation = picture_checks::webpExifOrientation(*bytes);
    return orientation ? picture_checks::transformationForOrientation(*orientation) : QImageIOHandler::TransformationNone;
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
    // The JPEG plugin fills the rows of a file cut short with grey and calls it a success.
    if (isJpeg((*reader)->format())) {
        const auto bytes = wholeFile(path);
        if (!bytes)
            return std::unexpected(bytes.error());
        if (!picture_checks::isCompleteJpeg(*bytes))
            return std::unexpected(ImageError::damaged);
    }
    const auto turn = unappliedTransformation(path, **reader);
    if (!turn)
        return std::unexpected(turn.error());
    // The scaled size is in the file's stored orientation; the turn comes after.
    if (options.maxPixelSize > 0 && stored.isValid())
        (*reader)->setScaledSize(fitted(stored, options.maxPixelSize));
    QImage image = (*reader)->read();
    if (image.isNull())
        return std::unexpected(ImageError::damaged);
    if (*turn != QImageIOHandler::TransformationNone)
        image = picture_checks::transformed(image, *turn);
    image = toImageFormat(std::move(image));
    if (image.isNull())
        return std::unexpected(ImageError::tooLarge);
    return image;
}

} // namespace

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
    const auto turn = unappliedTransformation(path, **reader);
    if (!turn)
        return std::unexpected(turn.error());
    return swapsSides((*reader)->transformation()) || swapsSides(*turn) ? stored.transposed() : stored;
}

} // namespace pal
