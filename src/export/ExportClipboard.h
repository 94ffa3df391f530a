#pragma once
// What the export paths put on the clipboard: a frame as PNG data, a finished export as its file.
// Both read the clipboard back after the write, since X11 gives no answer to a write: false when
// there is no clipboard or the data did not stay there. Main thread only.

#include <QByteArray>

#include <filesystem>

namespace pal {

inline constexpr const char* pngMimeType = "image/png";

bool putPNGOnClipboard(const QByteArray& png);

// Offers the file as text/uri-list (and as a copied file to file managers that read their own
// format), so pasting in a file manager or a chat program pastes the file.
bool putFileOnClipboard(const std::filesystem::path& file);

} // namespace pal
