// The rules of the Overlays tab without its widgets: what a new overlay of each origin looks like and
// where it lies, the order of the layers list, and what the animation, typing and style controls
// store, including the writes that must store nothing.
#include "editor/inspectors/overlays/OverlayEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

namespace edits = overlayedits;

OverlayEffect textEffect(std::string text = "Hello")
{
    OverlayTextStyle style = edits::defaultTextStyle();
    style.text = std::move(text);
    return OverlayEffect{OverlayEffect::Text{style}};
}

MediaOverlay overlayWith(std::optional<OverlayEffect> effect, std::int64_t zIndex = 0)
{
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.duration = 2;
    overlay.zIndex = zIndex;
    overlay.effect = std::move(effect);
    return overlay;
}

TEST(OverlayEditsTest, NewOverlaysTakeTheRecordOfTheirOrigin)
{
    const struct {
        const char* origin;
        MediaOverlay made;
        NormalizedRect frame;
        double opacity, cornerRadius;
        std::int64_t firstZIndex;
    } cases[] = {
        {"text", edits::effectOverlay(textEffect(), {}, 0, 20), {0.3, 0.72, 0.4, 0.14}, 1.0, 12, 0},
        {"highlight", edits::effectOverlay(OverlayEffect{OverlayEffect::Highlight{}}, {}, 0, 20), {0.35, 0.4, 0.3, 0.2}, 0.55, 10, 0},
        {"blur", edits::effectOverlay(OverlayEffect{OverlayEffect::Blur{0.55}}, {}, 0, 20), {0.35, 0.4, 0.3, 0.2}, 1.0, 10, 0},
        {"image", edits::mediaOverlay("media/shot.png", std::nullopt, {}, 0, 20), {0.35, 0.35, 0.3, 0.3}, 1.0, 8, 1},
        {"video", edits::mediaOverlay("media/clip.MOV", 2.0, {}, 0, 20), {0.35, 0.35, 0.3, 0.3}, 1.0, 8, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.origin);
        EXPECT_EQ(c.made.frame, c.frame);
        EXPECT_EQ(c.made.opacity, c.opacity);
        EXPECT_EQ(c.made.cornerRadius, c.cornerRadius);
        EXPECT_EQ(c.made.zIndex, c.firstZIndex);
        EXPECT_FALSE(c.made.animation.has_value());
        EXPECT_NE(c.made.id, Uuid());
    }
    const MediaOverlay text = edits::effectOverlay(textEffect("Your text"), {}, 0, 20);
    EXPECT_EQ(text.effect, OverlayEffect{OverlayEffect::Text{edits::defaultTextStyle()}});
    EXPECT_EQ(text.mediaPath, "");
    const OverlayTextStyle style = edits::defaultTextStyle();
    EXPECT_EQ(style.text, "Your text");
    EXPECT_EQ(style.fontSize, 42);
    EXPECT_EQ(style.weight, OverlayTextWeight::semibold);
    EXPECT_EQ(style.alignment, OverlayTextAlignment::center);
    EXPECT_EQ(style.textColor, (ColorComponents{1, 1, 1, 1}));
    EXPECT_EQ(style.backgroundColor, (ColorComponents{0, 0, 0, 0}));
    EXPECT_FALSE(style.fontName || style.typing);
    EXPECT_EQ(cases[4].made.sourceDuration, 2.0);
    EXPECT_FALSE(cases[3].made.effect || cases[3].made.sourceDuration);
}

TEST(OverlayEditsTest, LaterOverlaysLieOneAboveTheTopmost)
{
    const std::vector<MediaOverlay> existing{overlayWith(std::nullopt, 4), overlayWith(std::nullopt, -2)};
    EXPECT_EQ(edits::effectOverlay(textEffect(), existing, 0, 20).zIndex, 5);
    EXPECT_EQ(edits::mediaOverlay("media/a.png", std::nullopt, existing, 0, 20).zIndex, 5);
}

TEST(OverlayEditsTest, NewOverlaysStartAtThePlayheadAndEndBeforeTheTimelineDoes)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double timeline, playhead;
        const char* path; // empty: a text
        std::optional<double> videoSeconds;
        double start, duration;
    } cases[] = {
        {20, 5, "", {}, 5, 3},
        {20, 19.2, "", {}, 19.2, 20 - 19.2}, // 0.8 as the timeline arithmetic has it
        {20, 20, "", {}, 19.5, 0.5},
        {20, 25, "media/a.png", {}, 19.5, 0.5},
        {0.3, 0.2, "", {}, 0, 0.3},
        {0, 3, "", {}, 0, 0},
        {20, -1, "", {}, 0, 3},
        {20, nan, "", {}, 0, 3},
        {nan, 4, "", {}, 0, 0},
        {20, 5, "media/a.mp4", 2.0, 5, 2},
        {20, 5, "media/a.mp4", 10.0, 5, 4},
        {20, 5, "media/a.m4v", std::nullopt, 5, 4},
        {20, 5, "media/a.png", std::nullopt, 5, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.timeline << " " << c.playhead << " " << c.path);
        const MediaOverlay made = std::string(c.path).empty()
                                      ? edits::effectOverlay(textEffect(), {}, c.playhead, c.timeline)
                                      : edits::mediaOverlay(c.path, c.videoSeconds, {}, c.playhead, c.timeline);
        EXPECT_DOUBLE_EQ(made.startTime, c.start);
        EXPECT_DOUBLE_EQ(made.duration, c.duration);
    }
}

TEST(OverlayEditsTest, TheLayersListIsTheReverseOfDrawingOrder)
{
    MediaOverlay low = overlayWith(std::nullopt, 0);
    MediaOverlay tieA = overlayWith(std::nullopt, 3);
    MediaOverlay tieB = overlayWith(std::nullopt, 3);
    tieA.id = *Uuid::fromString("0A000000-0000-0000-0000-000000000000");
    tieB.id = *Uuid::fromString("F0000000-0000-0000-0000-000000000000");
    MediaOverlay top = overlayWith(std::nullopt, 7);
    const auto rows = edits::layerOrder(std::vector{tieA, low, top, tieB});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].id, top.id);
    EXPECT_EQ(rows[1].id, tieB.id) << "the greater id text comes first";
    EXPECT_EQ(rows[2].id, tieA.id);
    EXPECT_EQ(rows[3].id, low.id);
}

TEST(OverlayEditsTest, RowsNameTheirOverlay)
{
    MediaOverlay video = overlayWith(std::nullopt);
    video.mediaPath = "media/Screen Take.MP4";
    MediaOverlay image = overlayWith(std::nullopt);
    image.mediaPath = "media/frame-12345.png";
    const struct {
        MediaOverlay overlay;
        const char* icon;
        const char* title;
    } cases[] = {
        {video, "video.fill", "Screen Take.MP4"},
        {image, "photo.fill", "frame-12345.png"},
        {overlayWith(textEffect("Launch day")), "textformat", "Launch day"},
        {overlayWith(textEffect("")), "textformat", "Text"},
        {overlayWith(OverlayEffect{OverlayEffect::Highlight{}}), "highlighter", "Highlight"},
        {overlayWith(OverlayEffect{OverlayEffect::Blur{0.2}}), "eye.slash", "Blur Mask"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        const auto look = edits::layerLook(c.overlay);
        EXPECT_EQ(look.icon, c.icon);
        EXPECT_EQ(look.title, c.title);
    }
}

TEST(OverlayEditsTest, ChoosingAPhaseKindMakesAFreshPhaseAndNoneRemovesIt)
{
    using Kind = OverlayAnimationKind;
    using Direction = OverlayAnimationDirection;
    const MediaOverlay plain = overlayWith(std::nullopt);

    const MediaOverlay slid = edits::withPhaseKind(plain, true, Kind::slide);
    ASSERT_TRUE(slid.animation);
    EXPECT_EQ(slid.animation->entrance, (OverlayAnimationPhase{Kind::slide, 0.4, Direction::bottomTrailing}));
    EXPECT_FALSE(slid.animation->exit);

    const MediaOverlay faded = edits::withPhaseKind(slid, false, Kind::fade);
    EXPECT_EQ(faded.animation->exit, (OverlayAnimationPhase{Kind::fade, 0.3, Direction::bottomTrailing}));
    EXPECT_EQ(faded.animation->entrance, slid.animation->entrance);

    // A changed slide, then another kind or the same kind again: either way a fresh phase.
    MediaOverlay edited = *edits::withPhaseDirection(*edits::withPhaseDuration(faded, true, 1.2), true, Direction::leading);
    EXPECT_EQ(edited.animation->entrance, (OverlayAnimationPhase{Kind::slide, 1.2, Direction::leading}));
    EXPECT_EQ(edits::withPhaseKind(edited, true, Kind::slide).animation->entrance,
              (OverlayAnimationPhase{Kind::slide, 0.4, Direction::bottomTrailing}));
    EXPECT_EQ(edits::withPhaseKind(edited, true, Kind::scale).animation->entrance,
              (OverlayAnimationPhase{Kind::scale, 0.3, Direction::bottomTrailing}));

    const MediaOverlay exitOnly = edits::withPhaseKind(faded, true, std::nullopt);
    ASSERT_TRUE(exitOnly.animation);
    EXPECT_FALSE(exitOnly.animation->entrance);
    EXPECT_TRUE(exitOnly.animation->exit);
    EXPECT_FALSE(edits::withPhaseKind(exitOnly, false, std::nullopt).animation) << "nothing animates: no animation at all";
}

TEST(OverlayEditsTest, AnAbsentPhaseReadsItsDefaultsAndTakesNoDurationOrDirection)
{
    MediaOverlay plain = overlayWith(std::nullopt);
    EXPECT_EQ(edits::phaseDuration(plain, true), 0.3);
    EXPECT_EQ(edits::phaseDirection(plain, false), OverlayAnimationDirection::bottomTrailing);
    EXPECT_FALSE(edits::withPhaseDuration(plain, true, 1.0));
    EXPECT_FALSE(edits::withPhaseDirection(plain, true, OverlayAnimationDirection::top));
    plain.animation = OverlayAnimation{std::nullopt, OverlayAnimationPhase{OverlayAnimationKind::pop, 0.3, {}}};
    EXPECT_FALSE(edits::withPhaseDuration(plain, true, 1.0)) << "the entrance is still absent";
    EXPECT_EQ(edits::withPhaseDuration(plain, false, 1.5)->animation->exit->duration, 1.5);
}

TEST(OverlayEditsTest, TypingKeepsItsLengthAcrossKindsAndOnlyTextsTakeIt)
{
    const MediaOverlay text = overlayWith(textEffect());
    const MediaOverlay caret = *edits::withTypingKind(text, OverlayTextTypingKind::caret);
    EXPECT_EQ(edits::shownTextStyle(caret).typing, (OverlayTextTyping{OverlayTextTypingKind::caret, 1.2}));
    const MediaOverlay longer = *edits::withTypingDuration(caret, 3.0);
    const MediaOverlay words = *edits::withTypingKind(longer, OverlayTextTypingKind::words);
    EXPECT_EQ(edits::shownTextStyle(words).typing, (OverlayTextTyping{OverlayTextTypingKind::words, 3.0}));
    EXPECT_EQ(edits::shownTextStyle(*edits::withTypingDuration(words, 5.0)).typing->duration, 5.0)
        << "longer than the 2-s overlay, stored as given";
    const MediaOverlay none = *edits::withTypingKind(words, std::nullopt);
    EXPECT_FALSE(edits::shownTextStyle(none).typing);
    EXPECT_EQ(edits::shownTextStyle(none).text, "Hello") << "the rest of the style stays";
    EXPECT_FALSE(edits::withTypingDuration(none, 2.0)) << "a text without typing stays without";

    for (const MediaOverlay& other : {overlayWith(std::nullopt), overlayWith(OverlayEffect{OverlayEffect::Highlight{}}),
                                      overlayWith(OverlayEffect{OverlayEffect::Blur{0.3}})}) {
        EXPECT_FALSE(edits::typingKind(other));
        EXPECT_EQ(edits::typingDuration(other), 1.2);
        EXPECT_FALSE(edits::withTypingKind(other, OverlayTextTypingKind::fade));
        EXPECT_FALSE(edits::withTypingDuration(other, 2.0));
    }
}

TEST(OverlayEditsTest, StyleWritesReachOnlyTheKindTheyBelongTo)
{
    MediaOverlay text = overlayWith(textEffect());
    std::get<OverlayEffect::Text>(text.effect->value).style.backgroundColor = {0.1, 0.2, 0.3, 0.3};
    const auto red = edits::withBackgroundColor(text, {1, 0, 0, 1});
    ASSERT_TRUE(red);
    EXPECT_EQ(edits::shownTextStyle(*red).backgroundColor, (ColorComponents{1, 0, 0, 0.3}));

    const MediaOverlay blur = overlayWith(OverlayEffect{OverlayEffect::Blur{0.2}});
    EXPECT_EQ(edits::blurStrength(*edits::withBlurStrength(blur, 0.8)), 0.8);
    EXPECT_EQ(edits::blurStrength(text), 0.55);
    EXPECT_FALSE(edits::withBlurStrength(text, 0.8)) << "a late blur write must not turn the text into a blur";
    EXPECT_FALSE(edits::withBackgroundColor(blur, {1, 0, 0, 1}));

    const OverlayTextStyle neutral = edits::shownTextStyle(blur);
    EXPECT_EQ(neutral.text, "");
    EXPECT_EQ(neutral.fontSize, 42);
    EXPECT_EQ(neutral.weight, OverlayTextWeight::semibold);
    EXPECT_EQ(neutral.alignment, OverlayTextAlignment::center);
    EXPECT_EQ(neutral.backgroundColor.opacity, 0);
}

TEST(OverlayEditsTest, CapturedFramesAreNamedByWholeMilliseconds)
{
    const struct {
        double playhead;
        const char* name;
    } cases[] = {
        {12.3456, "frame-12345.png"}, {0, "frame-0.png"},   {0.0009, "frame-0.png"}, {3600, "frame-3600000.png"},
        {-2, "frame-0.png"},          {std::nan(""), "frame-0.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(edits::capturedFrameFileName(c.playhead), c.name) << c.playhead;
}

TEST(OverlayEditsTest, AGoneOverlayReadsAsANeutralPlaceholder)
{
    const Uuid id = Uuid::random();
    const MediaOverlay placeholder = edits::placeholderOverlay(id);
    EXPECT_EQ(placeholder.id, id);
    EXPECT_EQ(placeholder.opacity, 1);
    EXPECT_EQ(placeholder.duration, 0);
    EXPECT_EQ(placeholder.frame, NormalizedRect{});
    EXPECT_FALSE(placeholder.effect || placeholder.animation || placeholder.sourceDuration);
}

} // namespace
} // namespace pal
