#include "features/overlays/OverlayText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace pal {
namespace {

using Segments = std::vector<OverlayTextSegment>;
const std::string caret(OverlayTyping::caret);

OverlayTextStyle typed(std::string text, OverlayTextTypingKind kind, double seconds)
{
    OverlayTextStyle style;
    style.text = std::move(text);
    style.fontSize = 40;
    style.typing = OverlayTextTyping{kind, seconds};
    return style;
}

void expectSegments(const Segments& actual, const Segments& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << "segment " << i;
        EXPECT_NEAR(actual[i].opacity, expected[i].opacity, 1e-12) << "segment " << i;
    }
}

TEST(OverlayTextSegments, WorkedExamples)
{
    using K = OverlayTextTypingKind;
    struct Case {
        const char* what;
        OverlayTextStyle style;
        double elapsed;
        Segments expected;
    };
    const Case cases[] = {
        {"typewriter half", typed("Hello World", K::typewriter, 1), 0.5, {{"Hello", 1}, {" World", 0}}},
        {"typewriter done", typed("Hello World", K::typewriter, 1), 1, {{"Hello World", 1}}},
        {"words half", typed("Hello World", K::words, 1), 0.5, {{"Hello ", 1}, {"World", 0}}},
        // Five characters shown with the caret lit: it stands where the space was. Runs of equal
        // opacity are joined, so the caret ends the visible run.
        {"caret lit", typed("Hello World", K::caret, 0.6), 0.3, {{"Hello" + caret, 1}, {"World", 0}}},
        {"caret dark", typed("Hello World", K::caret, 1.2), 0.6, {{"Hello", 1}, {" World", 0}}},
        {"caret after the end, lit", typed("Hello World", K::caret, 1), 1.9, {{"Hello World" + caret, 1}}},
        {"caret after the end, dark", typed("Hello World", K::caret, 1), 2.5, {{"Hello World", 1}}},
        {"fade", typed("abcd", K::fade, 1), 0.3, {{"a", 0.8}, {"b", 0.05 / 0.375}, {"cd", 0}}},
        {"typewriter before start", typed("Hello World", K::typewriter, 1), -2, {{"Hello World", 0}}},
        {"fade before start", typed("abcd", K::fade, 1), -2, {{"abcd", 0}}},
        {"typewriter not a number", typed("Hello World", K::typewriter, 1), std::numeric_limits<double>::quiet_NaN(),
         {{"Hello World", 0}}},
        {"graphemes", typed("\U0001F44D\U0001F3FDe\u0301", K::typewriter, 1), 0.5,
         {{"\U0001F44D\U0001F3FD", 1}, {"e\u0301", 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        expectSegments(overlayTextSegments(c.style, c.elapsed, 0), c.expected);
    }
}

TEST(OverlayTextSegments, NoTypingOrNoTextIsOneVisibleRun)
{
    OverlayTextStyle plain = typed("Hello", OverlayTextTypingKind::fade, 1);
    plain.typing.reset();
    for (const double elapsed : {-1.0, 0.0, 0.3, 100.0})
        expectSegments(overlayTextSegments(plain, elapsed, 5), {{"Hello", 1}});
    expectSegments(overlayTextSegments(typed("", OverlayTextTypingKind::typewriter, 1), 0, 5), {{"", 1}});
}

TEST(OverlayTextSegments, TypingTimeIsCutToTheAvailableTime)
{
    struct Case {
        double stored;
        double available;
        double expected;
    };
    const Case cases[] = {{0.05, 0, 0.1}, {10, 5, 4.5}, {10, 0, 10}, {10, -1, 10}, {2, 100, 2},
                          {std::numeric_limits<double>::quiet_NaN(), 5, 0.1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(OverlayTyping::typingSeconds(c.stored, c.available), c.expected) << c.stored << ", " << c.available;
    // With 5 s available a 10 s typing ends at 4.5 s.
    const auto style = typed("Hello World", OverlayTextTypingKind::typewriter, 10);
    expectSegments(overlayTextSegments(style, 4.5, 5), {{"Hello World", 1}});
    expectSegments(overlayTextSegments(style, 2.25, 5), {{"Hello", 1}, {" World", 0}});
}

TEST(OverlayTextSegments, TypingStartsAfterTheEntranceOfTheRenderState)
{
    // A 3 s overlay with a 1 s fade entrance: typing of 4 s gets 90 % of the remaining 2 s.
    MediaOverlay overlay;
    overlay.startTime = 10;
    overlay.duration = 3;
    overlay.animation = OverlayAnimation{OverlayAnimationPhase{OverlayAnimationKind::fade, 1, {}}, std::nullopt};
    const auto style = typed("Hello World", OverlayTextTypingKind::typewriter, 4);
    overlay.effect = OverlayEffect{OverlayEffect::Text{style}};
    struct Case {
        double t;
        Segments expected;
    };
    const Case cases[] = {
        {10.5, {{"Hello World", 0}}},
        {11.0, {{"Hello World", 0}}},
        {11.9, {{"Hello", 1}, {" World", 0}}},
        {12.8, {{"Hello World", 1}}},
    };
    for (const auto& c : cases)
        expectSegments(overlayTextSegments(style, MediaOverlayEngine::renderState(overlay, c.t)), c.expected);
}

TEST(OverlayTextSegments, EndlessTypingNeverGivesNaNOpacities)
{
    const double endless = std::numeric_limits<double>::infinity();
    for (const auto kind : {OverlayTextTypingKind::typewriter, OverlayTextTypingKind::words, OverlayTextTypingKind::caret,
                            OverlayTextTypingKind::fade}) {
        for (const double elapsed : {0.0, 5.0, endless}) {
            for (const auto& segment : overlayTextSegments(typed("ab cd", kind, endless), elapsed, 0))
                EXPECT_FALSE(std::isnan(segment.opacity)) << rawValue(kind) << " at " << elapsed;
        }
    }
}

TEST(OverlayTextCharacters, CountsUserPerceivedCharacters)
{
    EXPECT_EQ(textCharacters("\U0001F44D\U0001F3FD\u00E9").size(), 2u);
    EXPECT_EQ(textCharacters("\U0001F44D\U0001F3FDe\u0301"),
              (std::vector<std::string>{"\U0001F44D\U0001F3FD", "e\u0301"}));
    EXPECT_TRUE(textCharacters("").empty());
}

TEST(OverlayTextCharacters, WordTokensCarryTheirFollowingWhiteSpace)
{
    struct Case {
        std::string text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"Hello World", {"Hello ", "World"}},
        {"  Hello World", {"  ", "Hello ", "World"}},
        {"one  two\t\nthree ", {"one  ", "two\t\n", "three "}},
        // No-break and ideographic spaces are white space too.
        {"a\u00A0b\u3000c", {"a\u00A0", "b\u3000", "c"}},
        {"word", {"word"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wordTokens(c.text), c.tokens) << c.text;
}

} // namespace
} // namespace pal
