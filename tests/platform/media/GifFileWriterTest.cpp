#include "platform/media/GifFileWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>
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

// Still areas stay exactly as they were while something moves; only what moved is stored; a cut gets
// a palette of its own; an unchanged frame costs a pixel; and every frame reads back as it went in.
TEST(GifFileWriter, SharesAPaletteStoresWhatChangedAndReadsBackAsDrawn)
{
    QTemporaryDir folder;
    const fs::path path = fs::path(folder.path().toStdString()) / "out.gif";
    auto writer = GifFileWriter::create(path, width, height, 15);
    ASSERT_TRUE(writer) << writer.error();
    std::vector<QImage> sources;
    for (int i = 0; i < 5; ++i)
        sources.push_back(sceneWithSquare(10 + 8 * i));
    sources.push_back(scatteredColours());
    sources.push_back(scatteredColours());
    for (const QImage& source : sources)
        ASSERT_TRUE(writer->append(source.constBits(), int(source.bytesPerLine())));
    ASSERT_TRUE(writer->finish());

    const GifWriterStats stats = writer->stats();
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
