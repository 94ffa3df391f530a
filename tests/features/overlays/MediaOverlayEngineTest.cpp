#include "features/overlays/MediaOverlayEngine.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace pal::media_overlay_engine_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

Uuid id(const char* text)
{
    return Uuid::fromString(text).value();
}

MediaOverlay overlay(double start, double duration, std::optional<OverlayAnimation> animation = std::nullopt)
{
    MediaOverlay o;
    o.id = Uuid::random();
    o.startTime = start;
    o.duration = duration;
    o.frame = {0.1, 0.2, 0.3, 0.4};
    o.opacity = 0.8;
    o.animation = animation;
    return o;
}

OverlayAnimation entering(OverlayAnimationKind kind, double seconds,
                          OverlayAnimationDirection direction = OverlayAnimationDirection::bottom)
{
    return {OverlayAnimationPhase{kind, seconds, direction}, std::nullopt};
}

OverlayAnimation leaving(OverlayAnimationKind kind, double seconds)
{
    return {std::nullopt, OverlayAnimationPhase{kind, seconds, OverlayAnimationDirection::bottom}};
}

TEST(MediaOverlayEngine, ActiveFromStartUntilButNotAtEnd)
{
    const MediaOverlayEngine engine{{overlay(2.0, 3.0)}};
    for (const double t : {2.0, 3.5, 4.999})
        EXPECT_EQ(engine.activeOverlays(t).size(), 1u) << t;
    for (const double t : {1.999, 5.0, 7.0, nan})
        EXPECT_TRUE(engine.renderStates(t).empty()) << t;
}

TEST(MediaOverlayEngine, DrawingOrderIsZIndexThenIdTextWhateverTheProjectOrder)
{
    MediaOverlay a = overlay(0, 5), b = overlay(0, 5), c = overlay(0, 5), d = overlay(0, 5);
    // Text order puts digits before letters; read in lower case, the order stays that of the upper-case text.
    a.id = id("a0000000-0000-4000-8000-000000000000");
    b.id = id("90000000-0000-4000-8000-000000000000");
    c.id = id("10000000-0000-4000-8000-000000000000");
    c.zIndex = 2;
    d.id = id("00000000-0000-4000-8000-0000000000FF");
    d.zIndex = -1;
    const MediaOverlayEngine engine{{c, a, b, d}};
    std::vector<Uuid> order;
    for (const auto& state : engine.renderStates(1))
        order.push_back(state.id());
    EXPECT_EQ(order, (std::vector<Uuid>{d.id, b.id, a.id, c.id}));
    EXPECT_EQ(engine.activeOverlays(1).front().id, d.id);
}

TEST(MediaOverlayEngine, PhaseLengthIsKeptWithinLimitsAndHalfTheOverlay)
{
    struct Case {
        double stored;
        double overlayDuration;
        double expected;
    };
    const Case cases[] = {{0, 4, 0.15}, {3, 4, 1.5}, {1, 1, 0.5}, {1, 0.2, 0.1}, {0.4, 4, 0.4}, {nan, 4, 0.15}, {inf, 4, 1.5}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(MediaOverlayEngine::effectivePhaseDuration(c.stored, c.overlayDuration), c.expected) << c.stored;
        const MediaOverlay o = overlay(10, c.overlayDuration, entering(OverlayAnimationKind::fade, c.stored));
        EXPECT_DOUBLE_EQ(MediaOverlayEngine::renderState(o, 10).entranceDuration, c.expected) << c.stored;
    }
}

TEST(MediaOverlayEngine, SlideStartsJustOutsideTheNamedSideAtFullOpacity)
{
    using D = OverlayAnimationDirection;
    struct Case {
        D direction;
        double offsetX;
        double offsetY;
    };
    // Frame (0.1, 0.2, 0.3, 0.4): left of the canvas at -0.42, right at 0.92, above at -0.62, below at 0.82.
    const Case cases[] = {
        {D::top, 0, -0.62},           {D::bottom, 0, 0.82},           {D::leading, -0.42, 0},
        {D::trailing, 0.92, 0},       {D::topLeading, -0.42, -0.62},  {D::topTrailing, 0.92, -0.62},
        {D::bottomLeading, -0.42, 0.82}, {D::bottomTrailing, 0.92, 0.82},
    };
    for (const auto& c : cases) {
        const MediaOverlay o = overlay(1, 4, entering(OverlayAnimationKind::slide, 1, c.direction));
        const auto start = MediaOverlayEngine::renderState(o, 1);
        EXPECT_NEAR(start.transform.offsetX, c.offsetX, 1e-12) << rawValue(c.direction);
        EXPECT_NEAR(start.transform.offsetY, c.offsetY, 1e-12) << rawValue(c.direction);
        EXPECT_EQ(start.transform.scale, 1);
        EXPECT_EQ(start.effectiveOpacity, 0.8);
        const auto halfway = MediaOverlayEngine::renderState(o, 1.5);
        EXPECT_NEAR(halfway.transform.offsetX, c.offsetX / 2, 1e-12) << rawValue(c.direction);
        EXPECT_EQ(MediaOverlayEngine::renderState(o, 2).transform, OverlayRenderTransform::identity());
    }
}

TEST(MediaOverlayEngine, ScaleAndPopEntrances)
{
    const MediaOverlay scaled = overlay(0, 4, entering(OverlayAnimationKind::scale, 1));
    const auto scaleStart = MediaOverlayEngine::renderState(scaled, 0);
    EXPECT_DOUBLE_EQ(scaleStart.transform.scale, 0.8);
    EXPECT_EQ(scaleStart.effectiveOpacity, 0);

    const MediaOverlay popped = overlay(0, 4, entering(OverlayAnimationKind::pop, 1));
    const auto popStart = MediaOverlayEngine::renderState(popped, 0);
    EXPECT_DOUBLE_EQ(popStart.transform.scale, 0.78);
    EXPECT_EQ(popStart.effectiveOpacity, 0);
    // Halfway through the phase v = 0.5: full opacity already, still growing.
    const auto popHalf = MediaOverlayEngine::renderState(popped, 0.5);
    EXPECT_DOUBLE_EQ(popHalf.effectiveOpacity, 0.8);
    EXPECT_LT(popHalf.transform.scale, 1.06);
    EXPECT_LT(MediaOverlayEngine::renderState(popped, 0.45).effectiveOpacity, 0.8);

    struct Case {
        double v;
        double scale;
    };
    for (const Case c : {Case{0, 0.78}, Case{0.35, 0.92}, Case{0.7, 1.06}, Case{0.85, 1.03}, Case{1, 1}}) {
        double opacity = 1;
        OverlayRenderTransform transform;
        MediaOverlayEngine::applyPhase(OverlayAnimationKind::pop, OverlayAnimationDirection::top, popped, c.v, opacity,
                                       transform);
        EXPECT_NEAR(transform.scale, c.scale, 1e-12) << c.v;
    }
}

TEST(MediaOverlayEngine, ExitBeginsAfterItsFirstInstant)
{
    const MediaOverlay o = overlay(0, 4, leaving(OverlayAnimationKind::fade, 1));
    EXPECT_EQ(MediaOverlayEngine::renderState(o, 3.0).effectiveOpacity, 0.8);
    EXPECT_NEAR(MediaOverlayEngine::renderState(o, 3.5).effectiveOpacity, 0.4, 1e-12);
    EXPECT_LT(MediaOverlayEngine::renderState(o, 3.999).effectiveOpacity, 1e-6);
    EXPECT_EQ(MediaOverlayEngine::renderState(o, 3.0).entranceDuration, 0);
}

TEST(MediaOverlayEngine, AnimationWithoutPhasesChangesNothing)
{
    for (const auto& animation : {std::optional<OverlayAnimation>{}, std::optional(OverlayAnimation{})}) {
        const auto state = MediaOverlayEngine::renderState(overlay(1, 2, animation), 1.25);
        EXPECT_EQ(state.transform, OverlayRenderTransform::identity());
        EXPECT_EQ(state.effectiveOpacity, 0.8);
        EXPECT_EQ(state.entranceDuration, 0);
        EXPECT_EQ(state.localTime, 0.25);
    }
}

TEST(MediaOverlayEngine, VideoPlaysItsFileOnceThenHoldsTheLastFrame)
{
    MediaOverlay video = overlay(2, 10);
    struct Case {
        std::optional<double> sourceDuration;
        double t;
        double expected;
    };
    const double held = 4 - 1.0 / 600;
    const Case cases[] = {
        {4, 4, 2},   {4, 6.5, held}, {4, 11.9, held}, {4, 1, 0},      {std::nullopt, 11, 9},
        {0, 20, 10}, {inf, 7, 5},     {nan, 7, 5},     {1.0 / 1200, 7, 0}, {4, nan, 0},
    };
    for (const auto& c : cases) {
        video.sourceDuration = c.sourceDuration;
        EXPECT_DOUBLE_EQ(MediaOverlayEngine::mediaTime(video, c.t), c.expected)
            << c.sourceDuration.value_or(-1) << " at " << c.t;
    }
}

TEST(MediaOverlayEngine, NewOverlayStartsAtThePlayheadBeforeTheEnd)
{
    struct Case {
        bool isVideo;
        std::optional<double> length;
        double playhead;
        double timeline;
        OverlayTiming expected;
    };
    const Case cases[] = {
        {false, std::nullopt, 0.2, 0.3, {0, 0.3}},
        {false, std::nullopt, 59.8, 60, {59.5, 0.5}},
        {true, 10, 0, 60, {0, 4}},
        {true, 2.5, 0, 60, {0, 2.5}},
        {true, std::nullopt, 0, 60, {0, 4}},
        {true, inf, 0, 60, {0, 4}},
        {false, 10, 0, 60, {0, 3}},
        {false, std::nullopt, -3, 60, {0, 3}},
        {false, std::nullopt, nan, 60, {0, 3}},
        {false, std::nullopt, 5, nan, {0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MediaOverlayEngine::newOverlayTiming(c.isVideo, c.length, c.playhead, c.timeline), c.expected)
            << c.playhead << " on " << c.timeline;
}

TEST(MediaOverlayEngine, VideoExtensionsIgnoreLetterCase)
{
    for (const char* path : {"media/a.mov", "media/a.MP4", "media/clip.v2.m4v"})
        EXPECT_TRUE(MediaOverlayEngine::isVideoPath(path)) << path;
    for (const char* path : {"media/a.png", "media/mov", "media/.mov", "media.mov/picture", ""})
        EXPECT_FALSE(MediaOverlayEngine::isVideoPath(path)) << path;
}

class MoveLayer : public ::testing::Test {
protected:
    // In project order c, a, b; drawing order a (0), b (1), c (2).
    MediaOverlay a = withZ(0), b = withZ(1), c = withZ(2);
    std::vector<MediaOverlay> list{c, a, b};

    static MediaOverlay withZ(std::int64_t z)
    {
        MediaOverlay o = overlay(0, 1);
        o.zIndex = z * 10;
        return o;
    }
    static std::vector<std::pair<Uuid, std::int64_t>> layers(const std::vector<MediaOverlay>& overlays)
    {
        std::vector<std::pair<Uuid, std::int64_t>> result;
        for (const auto& o : overlays)
            result.emplace_back(o.id, o.zIndex);
        return result;
    }
};

TEST_F(MoveLayer, OnePlaceWhateverTheStepSize)
{
    using Layers = std::vector<std::pair<Uuid, std::int64_t>>;
    EXPECT_EQ(layers(MediaOverlayEngine::moveLayer(a.id, 5, list)), (Layers{{b.id, 0}, {a.id, 1}, {c.id, 2}}));
    EXPECT_EQ(layers(MediaOverlayEngine::moveLayer(c.id, -3, list)), (Layers{{a.id, 0}, {c.id, 1}, {b.id, 2}}));
    // Already on top: only renumbered, in drawing order.
    EXPECT_EQ(layers(MediaOverlayEngine::moveLayer(c.id, 1, list)), (Layers{{a.id, 0}, {b.id, 1}, {c.id, 2}}));
    // Step 0 renumbers the list as it stands, without sorting.
    EXPECT_EQ(layers(MediaOverlayEngine::moveLayer(c.id, 0, list)), (Layers{{c.id, 0}, {a.id, 1}, {b.id, 2}}));
}

TEST_F(MoveLayer, UnknownIdOrEmptyListIsReturnedUnchanged)
{
    EXPECT_EQ(MediaOverlayEngine::moveLayer(Uuid::random(), 1, list), list);
    EXPECT_TRUE(MediaOverlayEngine::moveLayer(a.id, 1, {}).empty());
    EXPECT_EQ(MediaOverlayEngine::zIndices(list), (std::vector<std::int64_t>{20, 0, 10}));
}

} // namespace
} // namespace pal::media_overlay_engine_test
