#pragma once
// Whether a picture file can be used: decoded whole under the limits the drawing code works with. A
// header alone says nothing of a file cut short, so what a project takes in is checked here.

#include "platform/image/ImageDecoder.h"

namespace pal {

// The picture's upright pixel size, or why it can't be used.
std::expected<QSize, ImageError> checkImageDecodes(const QString& path);

} // namespace pal
