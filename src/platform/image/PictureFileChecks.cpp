#include "platform/image/PictureFileChecks.h"

#include <QTransform>

namespace pal::picture_checks {
namespace {

unsigned byteAt(QByteArrayView bytes, qsizetype at)
{
    return static_cast<unsigned char>(bytes[at]);
}

} // namespace

bool isCompleteJpeg(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size < 4 || byteAt(bytes, 0) != 0xFF || byteAt(bytes, 1) != 0xD8)
        return false;
    qsizetype at = 2;
    for (;;) {
        // A marker: 0xFF, any number of fill bytes 0xFF, then its code.
        if (at >= size || byteAt(bytes, at) != 0xFF)
            return false;
        while (at < size && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= size)
            return false;
        const unsigned marker = byteAt(bytes, at++);
        if (marker == 0xD9)
            return true; // end of image
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue; // markers without a length
        if (at + 2 > size)
            return false;
        const qsizetype length = qsizetype(byteAt(bytes, at) << 8 | byteAt(bytes, at + 1));
        if (length < 2 || at + length > size)
            return false;
        at += length;
        if (marker != 0xDA)
            continue;
        // After a scan header comes entropy-coded data, up to the next marker that isn't a stuffed
        // zero or a restart.
        for (;;) {
            while (at < size && byteAt(bytes, at) != 0xFF)
                ++at;
            if (at + 1 >= size)
                return false;
            const unsigned next = byteAt(bytes, at + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                at += 2;
                continue;
            }
            if (next == 0xFF) {
                ++at; // fill byte before a marker
                continue;
            }
            break;
        }
    }
}

std::optional<int> exifOrientation(QByteArrayView exif)
{
    if (exif.startsWith(QByteArrayView("Exif\0\0", 6)))
        exif = exif.sliced(6);
    if (exif.size() < 8)
        return std::nullopt;
    bool bigEndian = false;
    if (exif.startsWith("MM"))
        bigEndian = true;
    else if (!exif.startsWith("II"))
        return std::nullopt;
    const auto read = [&](qsizetype at, int width) -> std::optional<quint32> {
        if (at < 0 || at + width > exif.size())
            return std::nullopt;
        quint32 value = 0;
        for (int i = 0; i < width; ++i) {
            const unsigned b = byteAt(exif, at + (bigEndian ? i : width - 1 - i));
            value = (value << 8) | b;
        }
        return value;
    };
    if (read(2, 2) != 42u)
        return std::nullopt;
    const auto directory = read(4, 4);
    if (!directory)
        return std::nullopt;
    const auto count = read(qsizetype(*directory), 2);
    if (!count)
        return std::nullopt;
    for (quint32 i = 0; i < *count; ++i) {
        const qsizetype entry = qsizetype(*directory) + 2 + qsizetype(i) * 12;
        const auto tag = read(entry, 2);
        if (!tag)
            return std::nullopt;
        if (*tag != 0x0112)
            continue;
        const auto type = read(entry + 2, 2);
        const auto value = read(entry + 8, 2); // a SHORT sits at the start of the value field
        if (type != 3u || !value || *value < 1 || *value > 8)
            return std::nullopt;
        return int(*value);
    }
    return std::nullopt;
}

std::optional<int> webpExifOrientation(QByteArrayView file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.sliced(8, 4) != QByteArrayView("WEBP"))
        return std::nullopt;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArrayView type = file.sliced(at, 4);
        const qsizetype length = qsizetype(byteAt(file, at + 4) | byteAt(file, at + 5) << 8 | byteAt(file, at + 6) << 16
                                           | quint32(byteAt(file, at + 7)) << 24);
        if (length < 0 || at + 8 + length > file.size())
            return std::nullopt;
        if (type == QByteArrayView("EXIF"))
            return exifOrientation(file.sliced(at + 8, length));
        at += 8 + length + (length % 2); // chunks are padded to an even length
    }
    return std::nullopt;
}

QImageIOHandler::Transformations transformationForOrientation(int orientation)
{
    switch (orientation) {
    case 2: return QImageIOHandler::TransformationMirror;
    case 3: return QImageIOHandler::TransformationRotate180;
    case 4: return QImageIOHandler::TransformationFlip;
    case 5: return QImageIOHandler::TransformationFlipAndRotate90;
    case 6: return QImageIOHandler::TransformationRotate90;
    case 7: return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8: return QImageIOHandler::TransformationRotate270;
    default: return QImageIOHandler::TransformationNone;
    }
}

QImage transformed(const QImage& image, QImageIOHandler::Transformations transformation)
{
    QImage result = image.mirrored(transformation.testFlag(QImageIOHandler::TransformationMirror),
                                   transformation.testFlag(QImageIOHandler::TransformationFlip));
    if (transformation.testFlag(QImageIOHandler::TransformationRotate90))
        result = result.transformed(QTransform().rotate(90));
    return result;
}

} // namespace pal::picture_checks
