#pragma once
// Why a still picture couldn't be read, and the size limit every decoder keeps.

#include <QString>

namespace pal {

enum class ImageError {
    fileNotFound,
    unreadable,        // exists, but cannot be opened (permissions, a folder)
    notAnImage,        // no picture format recognised in its content
    unsupportedFormat, // a picture, but not PNG, JPEG, WebP or HEIC
    damaged,           // recognised, but the data is broken
    tooLarge,          // more pixels than maxImagePixels
};

// A sentence for the user, e.g. in an alert after a drop.
QString describe(ImageError error);

// Pictures larger than this are refused before any pixel memory is allocated (4 bytes each).
inline constexpr qint64 maxImagePixels = 100'000'000;

} // namespace pal
