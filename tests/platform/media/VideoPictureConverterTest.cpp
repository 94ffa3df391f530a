#include "platform/media/VideoPictureConverter.h"
#include "platform/media/detail/BgrxToI420.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

namespace pal {
namespace {

struct Yuv {
    int y;
    int u;
    int v;
};

std::vector<std::uint8_t> solid(int width, int height, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = blue;
        pixels[i + 1] = green;
        pixels[i + 2] = red;
        pixels[i + 3] = 0; // the unused byte of an X11 picture, never alpha
    }
    return pixels;
}

Yuv at(const MediaTrackWriterYuvFrame& frame, int x, int y)
{
    const std::uint8_t* luma = frame.planes.data();
    const std::uint8_t* blue = luma + frame.lumaBytes();
    const std::uint8_t* red = blue + frame.chromaBytes();
    const std::size_t chroma = std::size_t(y / 2) * std::size_t(frame.chromaStride) + std::size_t(x / 2);
    return {luma[std::size_t(y) * std::size_t(frame.lumaStride) + std::size_t(x)], blue[chroma], red[chroma]};
}

void expectNear(const Yuv& actual, const Yuv& expected, const char* where)
{
    EXPECT_LE(std::abs(actual.y - expected.y), 1) << where << " Y " << actual.y;
    EXPECT_LE(std::abs(actual.u - expected.u), 1) << where << " U " << actual.u;
    EXPECT_LE(std::abs(actual.v - expected.v), 1) << where << " V " << actual.v;
}

// BT.709, limited range, of full-range screen colours.
constexpr Yuv white{235, 128, 128};
constexpr Yuv red{63, 102, 240};
constexpr Yuv black{16, 128, 128};

TEST(VideoPictureConverter, ScreenColoursBecomeLimitedRangeBt709)
{
    VideoPictureConverter converter(64, 48, PictureFit::stretch);
    for (const auto& [pixels, expected, name] :
         {std::tuple{solid(64, 48, 255, 255, 255), white, "white"}, std::tuple{solid(64, 48, 255, 0, 0), red, "red"},
          std::tuple{solid(64, 48, 0, 0, 0), black, "black"}}) {
        const auto converted = converter.convert(pixels.data(), 64, 48, 64 * 4);
        ASSERT_TRUE(converted.has_value()) << name;
        const auto& frame = std::get<MediaTrackWriterYuvFrame>(**converted);
        ASSERT_TRUE(frame.isWellFormed());
        expectNear(at(frame, 10, 10), expected, name);
    }
}

// Noise, so that neighbouring pixels differ in every channel and a block's chroma is a real mean.
std::vector<std::uint8_t> noise(int bytesPerRow, int height, unsigned seed)
{
    std::vector<std::uint8_t> pixels(std::size_t(bytesPerRow) * std::size_t(height));
    std::mt19937 random(seed);
    for (auto& byte : pixels)
        byte = std::uint8_t(random());
    return pixels;
}

TEST(VideoPictureConverter, APictureOfTheOutputSizeFollowsTheBt709FormulaPixelByPixel)
{
    // Widths that leave pixels beyond the 32- and the 16-pixel steps (54 goes through one of each and
    // three single blocks), and rows with unused bytes at the end.
    for (const auto& [width, height] :
         {std::pair{64, 4}, std::pair{38, 6}, std::pair{54, 2}, std::pair{2, 2}, std::pair{1920, 4}}) {
        const int bytesPerRow = width * 4 + 12;
        const auto pixels = noise(bytesPerRow, height, unsigned(width));
        VideoPictureConverter converter(width, height, PictureFit::stretch);
        const auto converted = converter.convert(pixels.data(), width, height, bytesPerRow);
        ASSERT_TRUE(converted.has_value());
        const auto& frame = std::get<MediaTrackWriterYuvFrame>(**converted);
        const auto channel = [&](int x, int y, int c) { return double(pixels[std::size_t(y * bytesPerRow + 4 * x + c)]); };
        const auto luma = [&](double r, double g, double b) { return 16 + 219.0 / 255 * (0.2126 * r + 0.7152 * g + 0.0722 * b); };
        for (int y = 0; y < height; y += 2) {
            for (int x = 0; x < width; x += 2) {
                double r = 0, g = 0, b = 0;
                for (const auto& [dx, dy] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
                    r += channel(x + dx, y + dy, 2) / 4;
                    g += channel(x + dx, y + dy, 1) / 4;
                    b += channel(x + dx, y + dy, 0) / 4;
                    const double expected = luma(channel(x + dx, y + dy, 2), channel(x + dx, y + dy, 1), channel(x + dx, y + dy, 0));
                    ASSERT_LE(std::abs(at(frame, x + dx, y + dy).y - expected), 1.0) << width << " at " << x + dx << "," << y + dy;
                }
                const double mean = luma(r, g, b) - 16;
                const double u = 128 + 224.0 / 255 * (b - mean * 255 / 219) / 1.8556;
                const double v = 128 + 224.0 / 255 * (r - mean * 255 / 219) / 1.5748;
                ASSERT_LE(std::abs(at(frame, x, y).u - u), 1.0) << width << " at " << x << "," << y;
                ASSERT_LE(std::abs(at(frame, x, y).v - v), 1.0) << width << " at " << x << "," << y;
            }
        }

        // The vector path writes exactly what the pixel-by-pixel one does.
        const int chromaWidth = width / 2;
        std::vector<std::uint8_t> scalar(std::size_t(width * height + 2 * chromaWidth * (height / 2)));
        const media_detail::I420Planes planes{scalar.data(), scalar.data() + width * height,
                                              scalar.data() + width * height + chromaWidth * (height / 2), width, chromaWidth};
        media_detail::convertBgrxToI420Scalar(pixels.data(), bytesPerRow, width, height, planes);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const Yuv vector = at(frame, x, y);
                ASSERT_EQ(vector.y, planes.luma[y * width + x]) << width << " at " << x << "," << y;
                ASSERT_EQ(vector.u, planes.blue[(y / 2) * chromaWidth + x / 2]) << width << " at " << x << "," << y;
                ASSERT_EQ(vector.v, planes.red[(y / 2) * chromaWidth + x / 2]) << width << " at " << x << "," << y;
            }
    }
}

TEST(VideoPictureConverter, LetterboxingCentresThePictureBetweenBlackBars)
{
    // A 4:3 picture into a 16:9 frame: 96 pixels of picture in the middle of 160, 32 black each side.
    VideoPictureConverter converter(160, 72, PictureFit::letterbox);
    const auto pixels = solid(400, 300, 255, 0, 0);
    const auto converted = converter.convert(pixels.data(), 400, 300, 400 * 4);
    ASSERT_TRUE(converted.has_value());
    const auto& frame = std::get<MediaTrackWriterYuvFrame>(**converted);
    EXPECT_EQ(frame.width, 160);
    EXPECT_EQ(frame.height, 72);
    for (const int x : {0, 31, 128, 159})
        expectNear(at(frame, x, 36), black, "bar");
    for (const int x : {33, 80, 126})
        expectNear(at(frame, x, 36), red, "picture");

    // A picture half as wide as the frame: the bars begin exactly where it ends.
    VideoPictureConverter halfWidth(400, 300, PictureFit::letterbox);
    const auto narrow = solid(200, 300, 255, 0, 0);
    const auto centred = halfWidth.convert(narrow.data(), 200, 300, 200 * 4);
    ASSERT_TRUE(centred.has_value());
    for (const int y : {0, 150, 299}) {
        for (const int x : {98, 99, 300, 301, 302, 303})
            expectNear(at(std::get<MediaTrackWriterYuvFrame>(**centred), x, y), black, "bar edge");
        for (const int x : {101, 298})
            expectNear(at(std::get<MediaTrackWriterYuvFrame>(**centred), x, y), red, "picture edge");
    }

    // The same converter given a wide picture puts the bars above and below.
    const auto wide = solid(320, 72, 255, 255, 255);
    const auto again = converter.convert(wide.data(), 320, 72, 320 * 4);
    ASSERT_TRUE(again.has_value());
    const auto& second = std::get<MediaTrackWriterYuvFrame>(**again);
    expectNear(at(second, 80, 0), black, "top bar");
    expectNear(at(second, 80, 36), white, "picture");
    expectNear(at(second, 80, 71), black, "bottom bar");
}

TEST(VideoPictureConverter, RefusesPicturesAndSizesItCannotConvert)
{
    const auto pixels = solid(8, 8, 0, 0, 0);
    struct Case {
        const char* name;
        int outputWidth;
        int outputHeight;
        const std::uint8_t* data;
        int width;
        int height;
        int bytesPerRow;
    };
    const Case cases[] = {
        {"odd output", 63, 48, pixels.data(), 8, 8, 32},
        {"tiny output", 0, 48, pixels.data(), 8, 8, 32},
        {"no pixels", 64, 48, nullptr, 8, 8, 32},
        {"empty picture", 64, 48, pixels.data(), 0, 8, 32},
        {"rows too short", 64, 48, pixels.data(), 8, 8, 31},
    };
    for (const auto& c : cases) {
        VideoPictureConverter converter(c.outputWidth, c.outputHeight, PictureFit::stretch);
        const auto converted = converter.convert(c.data, c.width, c.height, c.bytesPerRow);
        ASSERT_FALSE(converted.has_value()) << c.name;
        EXPECT_FALSE(converted.error().empty()) << c.name;
    }
}

} // namespace
} // namespace pal
