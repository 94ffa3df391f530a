#include "platform/image/ImageDecoder.h"

#include "platform/image/ImageBuffer.h"
#include "platform/image/PictureCheck.h"

#include <gtest/gtest.h>

#include "support/DamagedPictures.h"
#include "support/HeicPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace pal {
namespace {

const QRgb red = qRgb(220, 30, 30);
const QRgb green = qRgb(30, 200, 40);
const QRgb blue = qRgb(30, 40, 210);
const QRgb white = qRgb(250, 250, 250);

// Four coloured quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
QImage quadrants(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    const int w = size.width() / 2, h = size.height() / 2;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, y < h ? (x < w ? red : green) : (x < w ? blue : white));
    return image;
}

void expectColourNear(QRgb actual, QRgb expected)
{
    EXPECT_NEAR(qRed(actual), qRed(expected), 24);
    EXPECT_NEAR(qGreen(actual), qGreen(expected), 24);
    EXPECT_NEAR(qBlue(actual), qBlue(expected), 24);
}

// Checks the quadrants at the centres of the four quarters of the decoded picture.
void expectQuadrants(const QImage& image, QRgb topLeft, QRgb topRight, QRgb bottomLeft, QRgb bottomRight)
{
    const int w = image.width(), h = image.height();
    expectColourNear(image.pixel(w / 4, h / 4), topLeft);
    expectColourNear(image.pixel(3 * w / 4, h / 4), topRight);
    expectColourNear(image.pixel(w / 4, 3 * h / 4), bottomLeft);
    expectColourNear(image.pixel(3 * w / 4, 3 * h / 4), bottomRight);
}

// Reads the header size, then decodes: both upright, in the program's image format.
void expectUprightDecode(const QString& path, QSize size, QRgb topLeft, QRgb topRight, QRgb bottomLeft,
                         QRgb bottomRight)
{
    const auto headerSize = readImageSize(path);
    ASSERT_TRUE(headerSize.has_value()) << describe(headerSize.error()).toStdString();
    EXPECT_EQ(*headerSize, size);
    const auto image = decodeImage(path);
    ASSERT_TRUE(image.has_value()) << describe(image.error()).toStdString();
    EXPECT_EQ(image->format(), imageFormat);
    ASSERT_EQ(image->size(), size);
    expectQuadrants(*image, topLeft, topRight, bottomLeft, bottomRight);
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format, 90)) << format;
    return bytes;
}

// An EXIF APP1 segment holding only the orientation tag (big-endian TIFF, one IFD entry),
// placed straight after the JPEG's start-of-image marker.
QByteArray withExifOrientation(QByteArray jpeg, int orientation)
{
    const std::array<unsigned char, 36> app1 = {
        0xFF, 0xE1, 0x00, 0x22,                         // APP1, length 34
        'E', 'x', 'i', 'f', 0x00, 0x00,                 // EXIF identifier
        'M', 'M', 0x00, 0x2A, 0x00, 0x00, 0x00, 0x08,   // TIFF header, IFD at 8
        0x00, 0x01,                                     // one entry
        0x01, 0x12, 0x00, 0x03, 0x00, 0x00, 0x00, 0x01, // Orientation, SHORT, count 1
        0x00, (unsigned char)orientation, 0x00, 0x00,   // value
        0x00, 0x00, 0x00, 0x00,                         // no next IFD
    };
    jpeg.insert(2, reinterpret_cast<const char*>(app1.data()), qsizetype(app1.size()));
    return jpeg;
}

// A WebP in the extended layout: the picture's own chunk from a simple WebP, then an EXIF chunk
// holding only the orientation tag (`exifPrefix` is the "Exif\0\0" some writers put before it).
QByteArray webpWithExifOrientation(const QByteArray& simpleWebp, QSize size, int orientation, bool exifPrefix)
{
    const auto le = [](quint32 v, int bytes) {
        QByteArray b(bytes, 0);
        for (int i = 0; i < bytes; ++i)
            b[i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    const auto chunk = [&](const QByteArray& type, const QByteArray& data) {
        QByteArray out = type + le(quint32(data.size()), 4) + data;
        if (data.size() % 2)
            out.append('\0');
        return out;
    };
    const QByteArray picture = simpleWebp.mid(12); // past "RIFF", its size and "WEBP"
    QByteArray exif = exifPrefix ? QByteArray("Exif\0\0", 6) : QByteArray();
    exif += QByteArray("II\x2A\0\x08\0\0\0", 8);           // little-endian TIFF, IFD at 8
    exif += QByteArray("\x01\0", 2);                        // one entry
    exif += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8);  // Orientation, SHORT, count 1
    exif += le(quint32(orientation), 2) + QByteArray(2, 0) + QByteArray(4, 0);
    const QByteArray header = QByteArray(1, char(0x08)) + QByteArray(3, 0) // flags: EXIF present
                              + le(quint32(size.width() - 1), 3) + le(quint32(size.height() - 1), 3);
    const QByteArray body = "WEBP" + chunk("VP8X", header) + picture + chunk("EXIF", exif);
    return "RIFF" + le(quint32(body.size()), 4) + body;
}

class ImageDecoderTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(ImageDecoderTest, DecodesEachFormatFromItsContentIntoTheImageFormat)
{
    const QImage source = quadrants(QSize(64, 48));
    struct Case {
        const char* format;
        const char* name; // deliberately misleading for one of them
    };
    for (const Case c : {Case{"PNG", "a.png"}, Case{"JPEG", "b.jpg"}, Case{"WEBP", "c.webp"},
                         Case{"PNG", "really-a-png.jpg"}}) {
        SCOPED_TRACE(c.name);
        expectUprightDecode(write(c.name, encoded(source, c.format)), QSize(64, 48), red, green, blue, white);
    }
}

TEST_F(ImageDecoderTest, JpegWithExifOrientationSixDecodesUpright)
{
    // Orientation 6: the stored picture is shown turned a quarter clockwise, so the stored top
    // row becomes the right-hand column.
    const QString path = write("turned.jpg", withExifOrientation(encoded(quadrants(QSize(64, 48)), "JPEG"), 6));
    expectUprightDecode(path, QSize(48, 64), blue, red, white, green);

    const auto small = decodeImage(path, DecodeOptions{.maxPixelSize = 32});
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), QSize(24, 32));
    expectQuadrants(*small, blue, red, white, green);
}

TEST_F(ImageDecoderTest, WebpWithExifOrientationDecodesUpright)
{
    const QByteArray simple = encoded(quadrants(QSize(64, 48)), "WEBP");
    struct Case {
        const char* name;
        int orientation;
        bool exifPrefix;
        QSize size;
        std::array<QRgb, 4> corners; // top-left, top-right, bottom-left, bottom-right as shown
    };
    const Case cases[] = {
        {"quarter turn clockwise", 6, false, {48, 64}, {blue, red, white, green}},
        {"quarter turn, Exif prefix", 6, true, {48, 64}, {blue, red, white, green}},
        {"half turn", 3, false, {64, 48}, {white, blue, green, red}},
        {"mirrored", 2, false, {64, 48}, {green, red, white, blue}},
        {"upright", 1, false, {64, 48}, {red, green, blue, white}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = write("turned.webp", webpWithExifOrientation(simple, QSize(64, 48), c.orientation, c.exifPrefix));
        expectUprightDecode(path, c.size, c.corners[0], c.corners[1], c.corners[2], c.corners[3]);
    }
}

TEST_F(ImageDecoderTest, HeicWithARotationDecodesUpright)
{
    if (!heif_have_encoder_for_format(heif_compression_HEVC))
        GTEST_SKIP() << "this libheif has no HEVC encoder to make the HEIC fixture";
    const QImage source = quadrants(QSize(64, 48));
    const QString path = dir.filePath("turned.heic");
    // Written as rotation boxes.
    ASSERT_EQ(testing::writeHeicPicture(source, path, heif_orientation_rotate_90_cw), "");
    expectUprightDecode(path, QSize(48, 64), blue, red, white, green);
}

TEST_F(ImageDecoderTest, RefusesWhatIsNotAUsablePictureWithAClearError)
{
    const QByteArray png = encoded(quadrants(QSize(64, 48)), "PNG");
    const QByteArray jpeg = encoded(testing::detailedPicture(), "JPEG");
    QDir(dir.path()).mkdir("folder.png");
    struct Case {
        const char* name;
        QString path;
        ImageError expected;
    };
    const Case cases[] = {
        {"missing", dir.filePath("nothing-here.png"), ImageError::fileNotFound},
        {"folder", dir.filePath("folder.png"), ImageError::unreadable},
        {"text", write("notes.png", "These are notes, not a picture.\n"), ImageError::notAnImage},
        {"empty", write("empty.jpg", {}), ImageError::notAnImage},
        {"bmp", write("old.bmp", encoded(quadrants(QSize(8, 8)), "BMP")), ImageError::unsupportedFormat},
        {"truncated", write("cut.png", png.left(png.size() / 2)), ImageError::damaged},
        {"JPEG cut in half", write("cut.jpg", jpeg.left(jpeg.size() / 2)), ImageError::damaged},
        {"JPEG cut before its end marker", write("end.jpg", jpeg.left(jpeg.size() - 2)), ImageError::damaged},
        {"huge", write("huge.png", testing::pngHeaderClaiming(20000, 20000)), ImageError::tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto image = decodeImage(c.path);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error(), c.expected);
        EXPECT_FALSE(describe(image.error()).isEmpty());
    }
    EXPECT_EQ(readImageSize(dir.filePath("notes.png")).error(), ImageError::notAnImage);
    EXPECT_EQ(readImageSize(dir.filePath("huge.png")).value(), QSize(20000, 20000)); // the header alone is fine
    // The whole-file check refuses what the header alone lets through.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(checkImageDecodes(c.path).error(), c.expected);
    }
    EXPECT_EQ(checkImageDecodes(write("whole.png", png)).value(), QSize(64, 48));
    struct Message {
        ImageError error;
        const char* text;
    };
    for (const Message& m : {Message{ImageError::notAnImage, "The file is not a picture."},
                             Message{ImageError::damaged, "The picture is damaged."},
                             Message{ImageError::tooLarge, "The picture is larger than 100 megapixels and can't be used."}})
        EXPECT_EQ(describe(m.error).toStdString(), m.text);
}

} // namespace
} // namespace pal
