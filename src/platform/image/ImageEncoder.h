#pragma once
// Encoding of finished frames into PNG bytes, for files and for the clipboard. Safe to call from
// any thread.

#include <QByteArray>
#include <QImage>

#include <optional>

namespace pal {

// The picture as a PNG file's bytes; nothing for a null image or when the encoder fails.
std::optional<QByteArray> encodePng(const QImage& image);

} // namespace pal
