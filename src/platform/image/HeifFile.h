#pragma once
// HEIC/HEIF pictures through libheif; used by ImageDecoder only.

#include "platform/image/ImageError.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <expected>

namespace pal::heif {

// Whether the first bytes of a file (at least 12) announce a HEIF picture.
bool looksLikeHeif(const QByteArray& head);

std::expected<QSize, ImageError> readSize(const QString& path);
std::expected<QImage, ImageError> decode(const QString& path);

} // namespace pal::heif
