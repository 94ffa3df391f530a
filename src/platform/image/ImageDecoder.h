#pragma once
// Decoding of still pictures (PNG, JPEG, WebP through Qt's image plugins, HEIC through libheif)
// into the program's image type, upright: the file's orientation (EXIF for JPEG and WebP, the
// rotation and mirror boxes for HEIC) is applied. The format is taken from the file's content,
// never from its name; a JPEG cut short is damaged, not grey at the bottom. Safe to call from any
// thread.

#include "platform/image/ImageError.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <expected>

namespace pal {

struct DecodeOptions {
    // Longest side of the result in pixels; 0 keeps the full size. Larger pictures are scaled
    // down with their aspect ratio kept (JPEG decodes straight at the reduced size).
    int maxPixelSize = 0;
};

std::expected<QImage, ImageError> decodeImage(const QString& path, DecodeOptions options = {});

// The upright pixel size, read from the file's header without decoding the pixels.
std::expected<QSize, ImageError> readImageSize(const QString& path);

} // namespace pal
