#include "features/zoomcursor/cursor/SystemCursorImageRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

const ColorComponents black{0, 0, 0, 1};
const ColorComponents white{1, 1, 1, 1};
const ColorComponents red{1, 0, 0, 1};

using Renderer = SystemCursorImageRenderer;

// Coverage of a pixel, 0...1.
double coverage(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alphaF();
}

TEST(SystemCursorImageRenderer, TextCursorIsAnIBeamOfLines)
{
    // Size 20 at scale 2: 40 pixels high, 0.58 × 40 = 23.2 wide rounded up, strokes 4.2 wide.
    const auto beam = Renderer::render(CursorType::iBeam, 20, 2, black, white, 0);
    ASSERT_TRUE(beam);
    EXPECT_EQ(beam->image.size(), QSize(24, 40));
    EXPECT_EQ(beam->size, QSizeF(12, 20));
    EXPECT_EQ(beam->displayScale, 2);
    EXPECT_EQ(beam->image.devicePixelRatio(), 2);

    // Half way down only the stem is inked; summed across the row it is 4.2 pixels wide, about
    // the middle of the 23.2-pixel box.
    double stem = 0;
    double weighted = 0;
    for (int x = 0; x < beam->image.width(); ++x) {
        stem += coverage(beam->image, x, 20);
        weighted += coverage(beam->image, x, 20) * (x + 0.5);
    }
    EXPECT_NEAR(stem, 4.2, 0.05);
    EXPECT_NEAR(weighted / stem, 11.6, 0.05);
    // The bars: 4.2 pixels high, their round caps reaching the box's edges.
    double bar = 0;
    for (int y = 0; y < 10; ++y)
        bar += coverage(beam->image, 4, y);
    EXPECT_NEAR(bar, 4.2, 0.05);
    EXPECT_GT(coverage(beam->image, 0, 2), 0.3);
    EXPECT_GT(coverage(beam->image, 23, 2), 0.05);
    EXPECT_EQ(coverage(beam->image, 4, 20), 0);
    // Drawn in the tint alone.
    EXPECT_EQ(beam->image.pixelColor(12, 20), QColor(Qt::black));
}

TEST(SystemCursorImageRenderer, BorderPadsTheBitmapByTheWidthAndASixthOfTheGlyph)
{
    const struct {
        const char* name;
        CursorType type;
        double size, scale, border;
        QSize pixels;
    } cases[] = {
        // The arrow at 64 pixels is 40 wide: ceil(2 + 0.16 × 40) = 9 on every side.
        {"arrow, border 1 at scale 2", CursorType::arrow, 32, 2, 1, {40 + 18, 64 + 18}},
        {"arrow without border", CursorType::arrow, 32, 2, 0, {40, 64}},
        {"negative border counts as none", CursorType::arrow, 32, 2, -3, {40, 64}},
        {"other draws the arrow", CursorType::other, 32, 2, 0, {40, 64}},
        {"text cursor, border 1 at scale 2", CursorType::iBeam, 20, 2, 1, {24 + 12, 40 + 12}},
        {"size and scale below 1 count as 1", CursorType::iBeam, 0.2, 0.5, 0, {1, 1}},
        {"size not a number counts as 1", CursorType::iBeam, std::nan(""), 1, 0, {1, 1}},
        {"the up-down arrow is tall", CursorType::resizeUpDown, 32, 1, 0, {18, 32}},
        {"the left-right arrow is wide", CursorType::resizeLeftRight, 32, 1, 0, {32, 18}},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const auto image = Renderer::render(t.type, t.size, t.scale, black, white, t.border);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->image.size(), t.pixels);
    }
}

TEST(SystemCursorImageRenderer, RefusesSizesNoCursorCouldHave)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(Renderer::render(CursorType::arrow, inf, 2, black, white, 1));
    EXPECT_FALSE(Renderer::render(CursorType::arrow, 20, 2, black, white, inf));
    EXPECT_FALSE(Renderer::render(CursorType::pointingHand, 1e6, 2, black, white, 0));
}

TEST(SystemCursorImageRenderer, TintsTheShapeAndRingsItWithTheBorderColour)
{
    for (const CursorType type : {CursorType::arrow, CursorType::pointingHand, CursorType::iBeam,
                                  CursorType::resizeLeftRight, CursorType::resizeUpDown}) {
        SCOPED_TRACE(std::string(rawValue(type)));
        const auto plain = Renderer::render(type, 24, 2, red, white, 0);
        const auto bordered = Renderer::render(type, 24, 2, red, white, 1.5);
        ASSERT_TRUE(plain);
        ASSERT_TRUE(bordered);
        const int pad = (bordered->image.width() - plain->image.width()) / 2;
        ASSERT_GT(pad, 3);
        int tinted = 0;
        int ring = 0;
        for (int y = 0; y < bordered->image.height(); ++y) {
            for (int x = 0; x < bordered->image.width(); ++x) {
                const QColor seen = bordered->image.pixelColor(x, y);
                const int px = x - pad;
                const int py = y - pad;
                const bool inShape = plain->image.rect().contains(px, py) && coverage(plain->image, px, py) == 1;
                if (inShape) {
                    // The shape keeps its colour, only ever in the tint.
                    EXPECT_EQ(plain->image.pixelColor(px, py), QColor(Qt::red));
                    EXPECT_EQ(seen, QColor(Qt::red));
                    ++tinted;
                } else if (seen == QColor(Qt::white)) {
                    ++ring;
                }
            }
        }
        EXPECT_GT(tinted, 100);
        EXPECT_GT(ring, 100);
        // The border follows the shape: the bitmap's corners stay clear.
        EXPECT_EQ(bordered->image.pixelColor(0, 0).alpha(), 0);
    }
}

TEST(SystemCursorImageRenderer, EqualArgumentsShareOneCachedImageUntilItIsEvicted)
{
    const auto first = Renderer::render(CursorType::arrow, 21, 2, red, white, 1);
    const auto again = Renderer::render(CursorType::arrow, 21, 2, red, white, 1);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(again->image.cacheKey(), first->image.cacheKey());

    // Colours count to four decimals, sizes and widths to three.
    const struct {
        const char* name;
        double size;
        ColorComponents tint;
        double border;
        bool same;
    } cases[] = {
        {"fourth decimal of a colour", 21, {0.9999, 0, 0, 1}, 1, false},
        {"fifth decimal of a colour", 21, {0.99999, 0, 0, 1}, 1, true},
        {"third decimal of the size", 21.001, red, 1, false},
        {"fourth decimal of the border", 21, red, 1.0001, true},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const auto other = Renderer::render(CursorType::arrow, t.size, 2, t.tint, white, t.border);
        ASSERT_TRUE(other);
        EXPECT_EQ(other->image.cacheKey() == first->image.cacheKey(), t.same);
    }

    // 127 other entries later the image is still held (and is now the most recent again)…
    // Small images, so that only the number of entries can push anything out.
    const auto distinct = [](int i) { return Renderer::render(CursorType::iBeam, 10 + i / 100.0, 1, black, white, 0); };
    for (int i = 0; i < Renderer::cacheEntryLimit - 1; ++i)
        ASSERT_TRUE(distinct(i));
    EXPECT_EQ(Renderer::render(CursorType::arrow, 21, 2, red, white, 1)->image.cacheKey(), first->image.cacheKey());
    // …and the 128th after that pushes it out.
    for (int i = 0; i < Renderer::cacheEntryLimit; ++i)
        ASSERT_TRUE(distinct(200 + i));
    const auto redrawn = Renderer::render(CursorType::arrow, 21, 2, red, white, 1);
    EXPECT_NE(redrawn->image.cacheKey(), first->image.cacheKey());
    EXPECT_EQ(redrawn->image, first->image);
}

} // namespace
} // namespace pal
