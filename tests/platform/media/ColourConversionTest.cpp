#include "platform/media/VideoFrameReader.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pal {
namespace {

using test::MediaFixtures;
using test::YCbCr;

struct Matrix {
    double kr;
    double kb;
};
constexpr Matrix bt709{0.2126, 0.0722};
constexpr Matrix bt601{0.299, 0.114};

struct Rgb {
    int r, g, b;
};

// 75 % colour bars: white, yellow, cyan, green, magenta, red, blue, black.
constexpr std::array<Rgb, 8> bars{{{191, 191, 191},
                                   {191, 191, 0},
                                   {0, 191, 191},
                                   {0, 191, 0},
                                   {191, 0, 191},
                                   {191, 0, 0},
                                   {0, 0, 191},
                                   {0, 0, 0}}};

YCbCr encode(Rgb rgb, Matrix m, bool fullRange)
{
    const double r = rgb.r / 255.0, g = rgb.g / 255.0, b = rgb.b / 255.0;
    const double y = m.kr * r + (1 - m.kr - m.kb) * g + m.kb * b;
    const double pb = (b - y) / (2 * (1 - m.kb));
    const double pr = (r - y) / (2 * (1 - m.kr));
    const double lumaScale = fullRange ? 255 : 219, chromaScale = fullRange ? 255 : 224;
    const double lumaOffset = fullRange ? 0 : 16;
    return {int(std::lround(lumaOffset + lumaScale * y)), int(std::lround(128 + chromaScale * pb)),
            int(std::lround(128 + chromaScale * pr))};
}

// Bars written with one matrix and range and tagged (or not) accordingly come back as the colours
// they were made from, whichever size they are read at.
TEST(ColourConversion, FollowsTheStreamsMatrixAndRange)
{
    MediaFixtures fixtures;
    struct Case {
        const char* name;
        QSize size;
        QSize outputSize;
        Matrix matrix;
        bool fullRange;
        QStringList tags;
    };
    const QStringList bt709Tags{"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"};
    const Case cases[] = {
        {"BT.709 limited", {256, 32}, {}, bt709, false, bt709Tags + QStringList{"-color_range", "tv"}},
        {"BT.709 limited, scaled in the same pass", {256, 32}, {128, 16}, bt709, false,
         bt709Tags + QStringList{"-color_range", "tv"}},
        {"BT.709 full range", {256, 32}, {}, bt709, true, bt709Tags + QStringList{"-color_range", "pc"}},
        {"BT.601 limited", {256, 32}, {}, bt601, false,
         {"-colorspace", "smpte170m", "-color_primaries", "smpte170m", "-color_trc", "smpte170m", "-color_range", "tv"}},
        // Untagged pictures are BT.601 at any size, as FFmpeg's tools write and read them.
        {"untagged high definition", {1280, 720}, {640, 360}, bt601, false, {}},
        {"untagged full HD", {1920, 1080}, {480, 270}, bt601, false, {}},
        {"untagged standard definition", {640, 352}, {}, bt601, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<YCbCr> coded;
        for (const Rgb& rgb : bars)
            coded.push_back(encode(rgb, c.matrix, c.fullRange));
        const auto file = test::colourBarVideo(fixtures, "bars.mov", c.size, coded, c.tags);
        ASSERT_FALSE(file.empty()) << c.name;
        VideoReadOptions options;
        options.outputSize = c.outputSize;
        auto reader = VideoFrameReader::open(file, options);
        ASSERT_TRUE(reader.has_value()) << c.name << ": " << mediaErrorDescription(reader.error());
        const auto frame = reader->readNext();
        ASSERT_TRUE(frame.has_value() && frame->has_value()) << c.name;
        const QImage& image = (**frame).image;
        const int barWidth = image.width() / int(bars.size());
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const QRgb pixel = image.pixel(int(i) * barWidth + barWidth / 2, image.height() / 2);
            EXPECT_NEAR(qRed(pixel), bars[i].r, 3) << c.name << ", bar " << i;
            EXPECT_NEAR(qGreen(pixel), bars[i].g, 3) << c.name << ", bar " << i;
            EXPECT_NEAR(qBlue(pixel), bars[i].b, 3) << c.name << ", bar " << i;
        }
    }
}

} // namespace
} // namespace pal
