#include "render/compositor/TextOverlayImage.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

OverlayRenderState stateAt(double localTime)
{
    OverlayRenderState state;
    state.overlay.duration = 4;
    state.localTime = localTime;
    state.entranceDuration = 0.2;
    return state;
}

OverlayTextStyle style(std::string text, ColorComponents background = {0, 0, 0, 0})
{
    OverlayTextStyle s;
    s.text = std::move(text);
    s.fontSize = 48;
    s.weight = OverlayTextWeight::bold;
    s.alignment = OverlayTextAlignment::center;
    s.textColor = {1, 1, 1, 1};
    s.backgroundColor = background;
    return s;
}

int opaquePixels(const QImage& image, QRect area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(TextOverlayImage, TypedCharactersStayWhereTheWholeTextPutsThem)
{
    OverlayTextStyle typed = style("Typing reveals this line letter by letter, and it wraps");
    typed.typing = OverlayTextTyping{OverlayTextTypingKind::typewriter, 2};
    const QRectF box(10.4, 20.6, 700, 240);
    const auto early = textOverlayImage(typed, stateAt(0.8), box, 1);
    const auto later = textOverlayImage(typed, stateAt(1.6), box, 1);
    const auto whole = textOverlayImage(style(typed.text), stateAt(1.6), box, 1);
    ASSERT_TRUE(early && later && whole);
    EXPECT_EQ(early->topLeft, QPoint(10, 20));
    EXPECT_EQ(early->image.size(), QSize(701, 241));
    int shown = 0;
    for (int y = 0; y < early->image.height(); ++y)
        for (int x = 0; x < early->image.width(); ++x)
            if (qAlpha(early->image.pixel(x, y)) > 0) {
                ++shown;
                ASSERT_EQ(early->image.pixel(x, y), later->image.pixel(x, y)) << x << "," << y;
                ASSERT_EQ(early->image.pixel(x, y), whole->image.pixel(x, y)) << x << "," << y;
            }
    EXPECT_GT(shown, 100);
    EXPECT_GT(opaquePixels(later->image, later->image.rect()), shown);
}

TEST(TextOverlayImage, BackgroundFillsTheBoxOnlyWhenItShows)
{
    const QRectF box(0, 0, 400, 120);
    const auto clear = textOverlayImage(style("Hi"), stateAt(1), box, 1);
    const auto filled = textOverlayImage(style("Hi", {0.9, 0.2, 0.2, 0.5}), stateAt(1), box, 1);
    ASSERT_TRUE(clear && filled);
    EXPECT_EQ(qAlpha(clear->image.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(filled->image.pixel(2, 2)), 128);
}

TEST(TextOverlayImage, BoxSmallerThanItsPaddingStillShowsTheTextClipped)
{
    // 12-point padding above and below leaves no height: the text keeps its size, starts at the
    // padding and is cut by the box.
    OverlayTextStyle small = style("Overflowing");
    small.fontSize = 10;
    const auto low = textOverlayImage(small, stateAt(1), QRectF(0, 0, 400, 20), 1);
    ASSERT_TRUE(low);
    EXPECT_EQ(low->image.size(), QSize(400, 20));
    EXPECT_EQ(opaquePixels(low->image, QRect(0, 0, 400, 12)), 0);
    EXPECT_GT(opaquePixels(low->image, QRect(0, 12, 400, 8)), 0);
}

TEST(TextOverlayImage, LongTextShrinksThenIsCutWithAnEllipsis)
{
    // At a quarter of its size the text still needs more than the box: the last line is cut.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word ";
    const QRectF box(0, 0, 300, 90);
    const auto picture = textOverlayImage(style(text), stateAt(1), box, 1);
    ASSERT_TRUE(picture);
    // The text block never reaches below the box less its padding.
    EXPECT_EQ(opaquePixels(picture->image, QRect(0, 79, 300, 11)), 0);
    EXPECT_GT(opaquePixels(picture->image, QRect(0, 12, 300, 60)), 0);
}

} // namespace
} // namespace pal
