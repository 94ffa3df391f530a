#pragma once
// PNG encoding tuned for flat drawings: each row stored as its difference to the row above and
// compressed with run-length deflate, which is several times faster than trying every filter and
// still small, since most rows of a device picture repeat the one above.

#include <QImage>

#include <string>
#include <vector>

namespace pal::devicegen {

// Format_ARGB32 becomes an RGBA file, Format_Grayscale8 a grey one. False (and the reason in
// `error`) when libpng refuses.
bool encodePng(const QImage& image, std::vector<unsigned char>& bytes, std::string& error);

} // namespace pal::devicegen
