#pragma once
// Picture files that only look usable, made in memory: a PNG whose header claims a huge size, and
// PNG and JPEG files cut short mid-picture. For the tests of every way a picture comes in.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

namespace pal::testing {

// A PNG that only claims to be huge: signature, IHDR, the start of its data and IEND, with
// correct checksums.
inline QByteArray pngHeaderClaiming(quint32 width, quint32 height)
{
    const auto crc = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : data) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    const auto be32 = [](quint32 v) {
        QByteArray b(4, 0);
        for (int i = 0; i < 4; ++i)
            b[i] = char((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        return be32(quint32(data.size())) + type + data + be32(crc(type + data));
    };
    QByteArray header = be32(width) + be32(height);
    header += QByteArray("\x08\x06\x00\x00\x00", 5); // 8-bit RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", QByteArray("\x78\x9c", 2))
           + chunk("IEND", {});
}

// A busy picture, so that most of its encoded file is picture data and half of it ends mid-picture.
inline QImage detailedPicture(QSize size = {320, 240})
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * y) % 256, (x * 7) % 256, (y * 13) % 256));
    return image;
}

inline QByteArray encodedPicture(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The first half of a whole file of that format ("PNG" or "JPEG").
inline QByteArray pictureCutInHalf(const char* format)
{
    const QByteArray whole = encodedPicture(detailedPicture(), format);
    return whole.left(whole.size() / 2);
}

} // namespace pal::testing
