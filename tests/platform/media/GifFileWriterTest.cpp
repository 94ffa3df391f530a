#include "platform/media/GifFileWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <optional>
#include <random>

namespace pal {
namespace {

namespace fs = std::filesystem;

constexpr int width = 160;
constexpr int height = 90;

// The GIF's frames as FFmpeg's decoder shows them, composed, as RGB.
std::vector<QImage> decodedFrames(const fs::path& gif)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-v", "error", "-i", QString::fromStdString(gif.string()), "-f", "rawvideo", "-pix_fmt",
                            "rgb24", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60'000));
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    std::vector<QImage> frames;
    const qsizetype frameBytes = qsizetype(width) * height * 3;
    for (qsizetype at = 0; at + frameBytes <= bytes.size(); at += frameBytes)
        frames.push_back(QImage(reinterpret_cast<const uchar*>(bytes.constData() + at), width, height, width * 3,
                                QImage::Format_RGB888)
                             .copy());
    return frames;
}

double meanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < height; ++row)
        for (int i = 0; i < width * 3; ++i)
            sum += std::abs(int(x.constScanLine(row)[i]) - int(y.constScanLine(row)[i]));
    return sum / (width * height * 3.0);
}

// A soft gradient with a red square at x; still everywhere but the square.
QImage sceneWithSquare(int x)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, QColor(20, 60, 140));
    gradient.setColorAt(1, QColor(230, 200, 120));
    painter.fillRect(image.rect(), gradient);
    painter.fillRect(QRect(x, 30, 16, 16), QColor(220, 30, 30));
    return image;
}

// Another scene: 200 colours no pixel of the first uses, scattered so that the coder's table fills
// and starts again many times.
QImage scatteredColours()
{
    std::mt19937 random(7);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int c = int(random() % 200);
            image.setPixel(x, y, qRgb(10 + c, 255 - c, (c * 37) % 256));
        }
    return image;
}

// Writes the pictures as a GIF's frames; what it holds, or nothing when it couldn't.
std::optional<GifWriterStats> writeGif(const fs::path& path, const std::vector<QImage>& pictures, GifWriterOptions options = {})
{
    auto writer = GifFileWriter::create(path, width, height, 15, options);
    EXPECT_TRUE(writer) << writer.error();
    if (!writer)
        return std::nullopt;
    for (const QImage& picture : pictures)
        if (!writer->append(picture.constBits(), int(picture.bytesPerLine())))
            return std::nullopt;
    if (!writer->finish())
        return std::nullopt;
    return writer->stats();
}

// Still areas stay exactly as they were while something moves; only what moved is stored; a cut gets
// a palette of its own; an unchanged frame costs a pixel; and every frame reads back as it went in.
TEST(GifFileWriter, SharesAPaletteStoresWhatChangedAndReadsBackAsDrawn)
{
    QTemporaryDir folder;
    const fs::path path = fs::path(folder.path().toStdString()) / "out.gif";
    std::vector<QImage> sources;
    for (int i = 0; i < 5; ++i)
        sources.push_back(sceneWithSquare(10 + 8 * i));
    sources.push_back(scatteredColours());
    sources.push_back(scatteredColours());
    const auto written = writeGif(path, sources);
    ASSERT_TRUE(written);
    const GifWriterStats& stats = *written;
    EXPECT_EQ(stats.frames, 7);
    EXPECT_EQ(stats.palettes, 2);
    EXPECT_EQ(stats.unchangedFrames, 1);
    // The whole first frame, four strips the square moved along, the whole cut.
    EXPECT_LE(stats.storedPixels, 2 * width * height + 4 * 24 * 16);
    EXPECT_EQ(stats.bytes, std::int64_t(fs::file_size(path)));

    const auto frames = decodedFrames(path);
    ASSERT_EQ(frames.size(), sources.size());
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_LT(meanDifference(frames[i], sources[i]), 3.0) << "frame " << i;
    // 200 colours fit the palette: the scattered frames come back exactly.
    EXPECT_EQ(meanDifference(frames[5], sources[5]), 0.0);
    EXPECT_EQ(meanDifference(frames[6], sources[6]), 0.0);
    // No shimmer: the still part (below the square's row) is the same bytes in frames 0 to 4.
    for (std::size_t i = 1; i < 5; ++i)
        for (int y = 50; y < height; ++y)
            ASSERT_EQ(std::memcmp(frames[i].constScanLine(y), frames[0].constScanLine(y), width * 3), 0)
                << "frame " << i << ", row " << y;
}

constexpr QRgb wallpaper = 0x3a6ea5;

// A desktop: a flat wallpaper with a little of the noise a video decoder leaves (a tenth of its pixels
// a level or two off), and a window showing a gradient of more colours than a palette holds.
QImage desktopScene()
{
    std::mt19937 random(11);
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (x >= 80) {
                image.setPixel(x, y, qRgb((x - 80) * 3, y * 28 / 10, 255 - ((x - 80) + y) * 3 / 2));
                continue;
            }
            QRgb colour = wallpaper;
            if (random() % 10 == 0) {
                const int off = int(random() % 5) - 2;
                colour = qRgb(std::clamp(qRed(wallpaper) + off, 0, 255), qGreen(wallpaper), std::clamp(qBlue(wallpaper) - off, 0, 255));
            }
            image.setPixel(x, y, colour);
        }
    return image;
}

int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

// The scene written at a dithering level, as shown.
QImage shownAt(const QImage& source, float ditheringLevel)
{
    QTemporaryDir folder;
    const fs::path path = fs::path(folder.path().toStdString()) / "out.gif";
    GifWriterOptions options;
    options.ditheringLevel = ditheringLevel;
    EXPECT_TRUE(writeGif(path, {source}, options));
    const auto frames = decodedFrames(path);
    return frames.size() == 1 ? frames[0] : QImage();
}

// Flat areas keep their exact colour: no dither pattern over them, nor over the noise in them. Where
// the palette holds the colours only coarsely (the window's spread of colours), dithering still
// brings the shades closer to the source than drawing each pixel in its nearest colour.
TEST(GifFileWriter, FlatAreasComeOutExactAndCoarseColoursDithered)
{
    const QImage source = desktopScene();
    const QImage dithered = shownAt(source, 1.0f);
    const QImage nearest = shownAt(source, 0.0f);
    ASSERT_FALSE(dithered.isNull());
    ASSERT_FALSE(nearest.isNull());

    int wallpaperOff = 0, noiseFar = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 80; ++x) {
            const QRgb was = source.pixel(x, y);
            wallpaperOff += was == (0xff000000 | wallpaper) && dithered.pixel(x, y) != was;
            noiseFar += largestChannelDifference(dithered.pixel(x, y), was) > 2;
        }
    EXPECT_EQ(wallpaperOff, 0);
    EXPECT_EQ(noiseFar, 0);

    // How far 8 × 8 blocks of the window are from their true mean shade, on average.
    const auto shadeError = [&](const QImage& shown) {
        double total = 0;
        int count = 0;
        for (int by = 0; by + 8 <= height; by += 8)
            for (int bx = 80; bx + 8 <= width; bx += 8)
                for (int c = 0; c < 3; ++c) {
                    const auto channel = [c](QRgb p) { return c == 0 ? qRed(p) : c == 1 ? qGreen(p) : qBlue(p); };
                    double difference = 0;
                    for (int y = by; y < by + 8; ++y)
                        for (int x = bx; x < bx + 8; ++x)
                            difference += channel(shown.pixel(x, y)) - channel(source.pixel(x, y));
                    total += std::abs(difference) / 64;
                    ++count;
                }
        return total / count;
    };
    EXPECT_LT(shadeError(dithered), 0.8 * shadeError(nearest))
        << "dithered " << shadeError(dithered) << ", nearest " << shadeError(nearest);
}

// In a still scene: a change the palette can't show (a level or two) costs nothing and shows the
// same; a few colours the palette doesn't hold get a palette of their own and come out exact, and
// the frames after them go back to the shared one.
TEST(GifFileWriter, StillScenesStoreOnlyWhatShowsAndNewColoursComeOutExact)
{
    std::vector<QImage> sources;
    sources.push_back(desktopScene());
    // The wallpaper's top rows two levels greener: no entry is nearer than the colour shown.
    QImage nudged = sources[0].copy();
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 80; ++x)
            if (nudged.pixel(x, y) == (0xff000000 | wallpaper))
                nudged.setPixel(x, y, qRgb(qRed(wallpaper), qGreen(wallpaper) + 2, qBlue(wallpaper)));
    sources.push_back(nudged);
    // A patch of 48 colours far from the scene's, then the same patch a little further along.
    const auto withPatch = [&](int left) {
        QImage image = nudged.copy();
        for (int y = 40; y < 52; ++y)
            for (int x = left; x < left + 16; ++x) {
                const int c = ((y - 40) / 3) * 12 + (x - left) / 4 * 3;
                image.setPixel(x, y, qRgb(250 - c, 40 + c * 4, 230 - c * 3));
            }
        return image;
    };
    sources.push_back(withPatch(20));
    sources.push_back(withPatch(24));
    QTemporaryDir folder;
    const fs::path path = fs::path(folder.path().toStdString()) / "out.gif";
    const auto written = writeGif(path, sources);
    ASSERT_TRUE(written);
    const GifWriterStats& stats = *written;
    EXPECT_EQ(stats.unchangedFrames, 1) << "the nudge";
    EXPECT_EQ(stats.palettes, 3) << "the shared one and one for each frame with the patch";
    const auto frames = decodedFrames(path);
    ASSERT_EQ(frames.size(), sources.size());
    EXPECT_EQ(frames[1], frames[0]);
    for (std::size_t i = 2; i < 4; ++i) {
        const int left = i == 2 ? 20 : 24;
        for (int y = 40; y < 52; ++y)
            for (int x = left; x < left + 16; ++x)
                ASSERT_EQ(frames[i].pixel(x, y), sources[i].pixel(x, y)) << "frame " << i << " at " << x << "," << y;
        // Everything else is as the frame before showed it.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (!(y >= 40 && y < 52 && x >= 20 && x < 40)) {
                    ASSERT_EQ(frames[i].pixel(x, y), frames[0].pixel(x, y)) << "frame " << i << " at " << x << "," << y;
                }
    }
}

TEST(GifFileWriter, RefusesWhatItCantWriteAndLeavesNoHalfFile)
{
    QTemporaryDir temporary;
    const fs::path folder(temporary.path().toStdString());
    std::ofstream(folder / "kept.gif") << "someone's picture";
    EXPECT_FALSE(GifFileWriter::create(folder / "kept.gif", width, height, 15));
    EXPECT_EQ(fs::file_size(folder / "kept.gif"), 17u);
    EXPECT_FALSE(GifFileWriter::create(folder / "zero.gif", 0, height, 15));
    EXPECT_FALSE(GifFileWriter::create(folder / "fast.gif", width, height, 101));
    EXPECT_FALSE(GifFileWriter::create(folder / "missing" / "a.gif", width, height, 15));

    // An empty file is taken over; a writer dropped before it finished takes its file away.
    std::ofstream(folder / "empty.gif").close();
    {
        auto writer = GifFileWriter::create(folder / "empty.gif", width, height, 15);
        ASSERT_TRUE(writer) << writer.error();
        const QImage frame = sceneWithSquare(0);
        ASSERT_TRUE(writer->append(frame.constBits(), int(frame.bytesPerLine())));
    }
    EXPECT_FALSE(fs::exists(folder / "empty.gif"));
}

} // namespace
} // namespace pal
