#include "platform/image/ImageError.h"

#include <QCoreApplication>

namespace pal {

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
        return QCoreApplication::translate("ImageError", "The picture is damaged.");
    case ImageError::tooLarge:
        return QCoreApplication::translate("ImageError", "The picture is larger than %1 megapixels and can't be used.")
            .arg(maxImagePixels / 1'000'000);
    }
    return {};
}

} // namespace pal
