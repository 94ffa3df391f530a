#pragma once
// The one image type of the program: every decoded picture, intermediate and rendered frame is
// a QImage in imageFormat. On little-endian machines its bytes are B, G, R, A with colour
// premultiplied by alpha, which is FFmpeg's AV_PIX_FMT_BGRA, so the media layer can hand
// pixelView() of a frame to libswscale without a copy.

#include <QImage>

#include <bit>
#include <cstdint>

namespace pal {

static_assert(std::endian::native == std::endian::little,
              "ARGB32 is B, G, R, A in memory only on little-endian machines");

inline constexpr QImage::Format imageFormat = QImage::Format_ARGB32_Premultiplied;

// A window on pixel memory owned by someone else: rows of width pixels, 4 bytes each (B, G, R, A,
// premultiplied), bytesPerLine apart. Valid as long as the owner is alive and not reallocated.
struct PixelView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;

    bool isNull() const { return data == nullptr; }
    std::uint8_t* row(int y) const { return data + y * bytesPerLine; }
};

struct ConstPixelView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    qsizetype bytesPerLine = 0;

    bool isNull() const { return data == nullptr; }
    const std::uint8_t* row(int y) const { return data + y * bytesPerLine; }
};

// The image's pixels; a null view when the image is null or not in imageFormat. The mutable form
// detaches a shared image first, so writes never reach other copies.
PixelView pixelView(QImage& image);
ConstPixelView pixelView(const QImage& image);

// A transparent image of the size (a null image for an empty or negative size).
QImage makeImage(QSize size);
// The same without clearing, for a writer that sets every pixel itself.
QImage makeUnclearedImage(QSize size);

// The image in imageFormat; the same shared image when it already is.
QImage toImageFormat(const QImage& image);
// The same, converting in the image's own memory where the two formats allow it.
QImage toImageFormat(QImage&& image);

} // namespace pal
