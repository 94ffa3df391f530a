#include "features/overlays/OverlayTextLayout.h"

#include "features/overlays/OverlayFonts.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <string>

namespace pal {
namespace {

const OverlayFontChoice bold{std::nullopt, OverlayTextWeight::bold};
const std::string longText =
    "A long sentence that cannot possibly fit on three lines of a narrow box at its starting size, so it shrinks";

TEST(OverlayTextLayout, FittedSizeShrinksButNotBelowAQuarter)
{
    struct Case {
        std::string text;
        double size;
        double width;
        double height;
        double expectedAtMost; // the result lies in [lower bound, this]
        double lowerBound;
    };
    const Case cases[] = {
        {"Short", 40, 600, 200, 40, 40},                 // fits as it is
        {longText, 60, 400, 160, 59.99, 15},             // shrinks, but stays above a quarter
        {longText + longText + longText, 60, 100, 30, 15, 15}, // never fits: a quarter of the size
        {longText, 2, 10, 5, 1, 1},                      // a quarter of 2 is below 1: 1
        {longText, 40, 0, 100, 40, 40},                  // an empty box fits nothing: unchanged
        {"", 40, 10, 10, 40, 40},
    };
    for (const Case& c : cases) {
        const double size = fittedFontSize(c.text, bold, c.size, c.width, c.height);
        EXPECT_LE(size, c.expectedAtMost) << c.text.size() << " " << c.size;
        EXPECT_GE(size, c.lowerBound) << c.text.size() << " " << c.size;
    }
    // A shrunk size is the largest that fits, to the bisection's precision.
    const double shrunk = fittedFontSize(longText, bold, 60, 400, 160);
    EXPECT_TRUE(textFits(longText, bold, shrunk, 400, 160, overlayTextMaximumLines));
    EXPECT_FALSE(textFits(longText, bold, shrunk + 60.0 / 4096 * 4, 400, 160, overlayTextMaximumLines));
}

TEST(OverlayTextLayout, TextFitsInThreeLinesAndTheBoxHeight)
{
    const QFont font = bold.font(30);
    const double line = textBlockHeight("one", font, 500);
    ASSERT_GT(line, 30);
    EXPECT_TRUE(textFits("one\ntwo\nthree", bold, 30, 500, 3 * line, 3));
    EXPECT_FALSE(textFits("one\ntwo\nthree\nfour", bold, 30, 500, 10 * line, 3)); // a fourth line
    EXPECT_FALSE(textFits("one\ntwo\nthree", bold, 30, 500, 3 * line - 1, 3));  // too low a box
    EXPECT_NEAR(textBlockHeight("one\ntwo\nthree", font, 500), 3 * line, 0.01);
}

TEST(OverlayTextLayout, LastLineShownEndsInAnEllipsisWhenTextIsLeftOver)
{
    const QFont font = bold.font(24);
    const double line = textBlockHeight("alpha", font, 200);
    const std::vector<OverlayTextSegment> words{{"alpha beta gamma delta epsilon zeta eta theta iota kappa", 1}};
    const auto shown = shownTextLines(words, font, QSizeF(200, 2 * line));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_FALSE(shown[0].endsWith(QChar(0x2026)));
    EXPECT_TRUE(shown[1].endsWith(QChar(0x2026)));
    EXPECT_LE(overlayFontMetrics(font).horizontalAdvance(shown[1]), 200);

    // Everything fits: no ellipsis; a box lower than a line still shows the first line.
    const std::vector<OverlayTextSegment> word{{"alpha", 1}};
    EXPECT_EQ(shownTextLines(word, font, QSizeF(200, line)), std::vector<QString>{"alpha"});
    const std::vector<OverlayTextSegment> twoLines{{"alpha\nbeta", 1}};
    const auto squeezed = shownTextLines(twoLines, font, QSizeF(200, 1));
    ASSERT_EQ(squeezed.size(), 1u);
    EXPECT_EQ(squeezed[0], QStringLiteral("alpha") + QChar(0x2026));
}

TEST(OverlayTextLayout, HiddenRunsKeepTheirPlace)
{
    const QFont font = bold.font(32);
    const QRectF box(10, 10, 380, 120);
    const auto draw = [&](std::vector<OverlayTextSegment> runs) {
        QImage image = overlayTextImage(QSize(400, 140));
        QPainter painter(&image);
        drawTextRuns(painter, box, runs, font, OverlayTextAlignment::center, Qt::white);
        return image;
    };
    const QImage typed = draw({{"Hello ", 1}, {"world", 0}});
    const QImage full = draw({{"Hello world", 1}});
    const QImage nothing = draw({{"Hello world", 0}});
    EXPECT_EQ(nothing, overlayTextImage(QSize(400, 140)));
    // The typed word sits where it sits in the whole text, centred as the whole text is.
    int compared = 0;
    for (int y = 0; y < 140; ++y)
        for (int x = 0; x < 400; ++x)
            if (qAlpha(typed.pixel(x, y)) > 0) {
                EXPECT_EQ(typed.pixel(x, y), full.pixel(x, y)) << x << "," << y;
                ++compared;
            }
    EXPECT_GT(compared, 50);
}

} // namespace
} // namespace pal
