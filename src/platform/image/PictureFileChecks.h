#pragma once
// What the image plugins don't tell: whether a JPEG file is whole, and the EXIF orientation of a
// WebP file. Pure functions over the file's bytes.

#include <QByteArrayView>
#include <QImage>
#include <QImageIOHandler>

#include <optional>

namespace pal::picture_checks {

// Whether the JPEG data runs from its start marker through every segment and scan to the end
// marker. A file cut short decodes "successfully" with grey rows, so this is how damage shows.
bool isCompleteJpeg(QByteArrayView bytes);

// The orientation tag (1 to 8) of EXIF data in TIFF layout, with or without the "Exif\0\0" that some
// writers put first; nothing when absent or malformed.
std::optional<int> exifOrientation(QByteArrayView exif);

// The orientation in the EXIF chunk of a WebP file.
std::optional<int> webpExifOrientation(QByteArrayView file);

// The mirror and turn that show a picture of an EXIF orientation upright.
QImageIOHandler::Transformations transformationForOrientation(int orientation);

// The picture with the transformation applied: mirror and flip first, then the quarter turn.
QImage transformed(const QImage& image, QImageIOHandler::Transformations transformation);

} // namespace pal::picture_checks
