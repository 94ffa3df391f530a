#include "editor/timeline/model/OverlayBlock.h"
#include "editor/timeline/model/ZoomBlock.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline::timed_blocks_test {
namespace {

using fixtures::idNumber;
using Kind = TimedBlock::DragKind;

// One point per second over 64 s, so times and x are the same numbers.
const TimelineGeometry pointPerSecond{64, 64, 0};
const TimelineSmartGuideContext noTargets;

MediaOverlay overlayAt(double start, double duration)
{
    MediaOverlay o;
    o.id = idNumber(5);
    o.mediaPath = "media/shot.png";
    o.startTime = start;
    o.duration = duration;
    return o;
}

TEST(TimedBlockTest, EdgeZonesDecideTheDragAndThePointer)
{
    struct Case {
        double pressX;
        double width;
        Kind kind;
        LaneCursor hover;
    };
    for (const Case c : {Case{10, 100, Kind::resizeStart, LaneCursor::resizeLeftRight},
                         {20, 100, Kind::resizeStart, LaneCursor::resizeLeftRight},
                         {50, 100, Kind::move, LaneCursor::openHand},
                         {80, 100, Kind::resizeEnd, LaneCursor::resizeLeftRight},
                         // 40 points or narrower: always a trim, never a move.
                         {20, 40, Kind::resizeStart, LaneCursor::resizeLeftRight},
                         {21, 40, Kind::resizeEnd, LaneCursor::resizeLeftRight},
                         {19, 30, Kind::resizeStart, LaneCursor::resizeLeftRight},
                         {12, 20, Kind::resizeStart, LaneCursor::resizeLeftRight}}) {
        SCOPED_TRACE(c.pressX);
        EXPECT_EQ(TimedBlock::dragKind(c.pressX, c.width), c.kind);
        EXPECT_EQ(TimedBlock::hoverCursor(c.pressX, c.width), c.hover);
    }
}

TEST(TimedBlockTest, PlacementKeepsFourPointsAndThreeAboveAndBelow)
{
    EXPECT_EQ(TimedBlock::placement(10, 11, pointPerSecond, 45), (TimedBlock::Placement{10, 4, 39}));
    EXPECT_EQ(TimedBlock::placement(10, 30, {0, 100, 0}, 45), (TimedBlock::Placement{0, 4, 39}));
    EXPECT_FALSE((TimedBlock::Placement{0, 56, 39}.showsLabel()));
    EXPECT_TRUE((TimedBlock::Placement{0, 56.5, 39}.showsLabel()));
}

TEST(OverlayBlockTest, LabelsByKind)
{
    struct Case {
        const char* name;
        MediaOverlay overlay;
        OverlayBlock::Label label;
    };
    MediaOverlay movie = overlayAt(0, 3.4);
    movie.mediaPath = "media/Clip.MOV";
    MediaOverlay bare = overlayAt(0, 3.4);
    bare.mediaPath = "media/clip";
    MediaOverlay blur = overlayAt(0, 1);
    blur.effect = OverlayEffect{OverlayEffect::Blur{0.5}};
    MediaOverlay text = overlayAt(0, 1);
    OverlayTextStyle hello;
    hello.text = "Hello";
    text.effect = OverlayEffect{OverlayEffect::Text{hello}};
    MediaOverlay emptyText = overlayAt(0, 1);
    emptyText.effect = OverlayEffect{OverlayEffect::Text{}};
    MediaOverlay highlight = overlayAt(0, 1);
    highlight.effect = OverlayEffect{OverlayEffect::Highlight{}};
    const Case cases[] = {
        {"video", movie, {"video.fill", "3s"}},          {"image", overlayAt(0, 75), {"photo.fill", "1:15"}},
        {"no extension", bare, {"photo.fill", "3s"}},    {"blur", blur, {"eye.slash", "Blur"}},
        {"text", text, {"textformat", "Hello"}},         {"empty text", emptyText, {"textformat", "Text"}},
        {"highlight", highlight, {"highlighter", "Highlight"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OverlayBlock::label(c.overlay), c.label);
    }
}

TEST(OverlayBlockTest, TrimsKeepAFifthOfASecondAndStayOnTheTimeline)
{
    const MediaOverlay o = overlayAt(10, 1); // a 4-point block from x 10: a press at 10 trims its start
    OverlayBlockDrag start(o, pointPerSecond, 64, 45, {10, 20});
    EXPECT_EQ(start.kind(), Kind::resizeStart);
    EXPECT_EQ(start.cursor(), LaneCursor::resizeLeftRight);
    auto step = start.moveTo({12, 20}, noTargets);
    ASSERT_TRUE(step.change);
    EXPECT_EQ(step.change->startTime, 10.8);
    EXPECT_EQ(step.change->duration, 11 - 10.8);
    EXPECT_EQ(start.moveTo({-5, 20}, noTargets).change->startTime, 0);

    const MediaOverlay wide = overlayAt(10, 30); // 30 points: a press at 35 trims the end
    OverlayBlockDrag end(wide, pointPerSecond, 50, 45, {35, 20});
    EXPECT_EQ(end.kind(), Kind::resizeEnd);
    EXPECT_EQ(end.moveTo({9, 20}, noTargets).change->duration, 10.2 - 10);
    EXPECT_EQ(end.moveTo({60, 20}, noTargets).change->duration, 40); // stops at the timeline's end
}

TEST(OverlayBlockTest, MovesKeepTheLengthAndSnapToOthersOnly)
{
    const TimelineGeometry twoPointsPerSecond{64, 128, 0};
    const MediaOverlay o = overlayAt(10, 30); // x 20...80
    const TimelineSmartGuideContext guides{std::make_shared<std::vector<TimelineSmartGuideTarget>>(
                                               std::vector<TimelineSmartGuideTarget>{{SnapOwner::overlay(o.id), 15},
                                                                                     {SnapOwner::zoom(o.id), 17}}),
                                           twoPointsPerSecond};
    OverlayBlockDrag drag(o, twoPointsPerSecond, 64, 45, {50, 20});
    EXPECT_EQ(drag.kind(), Kind::move);
    EXPECT_EQ(drag.cursor(), LaneCursor::closedHand);
    EXPECT_EQ(drag.moveTo({50.4, 20}, guides).change, std::nullopt); // a press without movement never edits
    EXPECT_EQ(drag.moveTo({50.4, 20}, guides).guide, GuideUpdate::hide());
    const auto step = drag.moveTo({58, 20}, guides); // to 14: its own edge at 15 is ignored, 17 is not
    ASSERT_TRUE(step.change);
    EXPECT_EQ(step.change->startTime, 17);
    EXPECT_EQ(step.change->duration, 30);
    EXPECT_EQ(step.guide, GuideUpdate::show(17.0));
    EXPECT_EQ(drag.moveTo({200, 20}, noTargets).change->startTime, 34);
    // An overlay longer than the timeline stays at its start.
    OverlayBlockDrag tooLong(overlayAt(0, 80), twoPointsPerSecond, 64, 45, {64, 20});
    EXPECT_EQ(tooLong.moveTo({80, 20}, noTargets).change->startTime, 0);
}

ZoomEvent zoom(double start, double peak, double end, std::optional<double> hold)
{
    ZoomEvent z;
    z.id = idNumber(9);
    z.start = start;
    z.peak = peak;
    z.end = end;
    z.scale = 2;
    z.holdDuration = hold;
    return z;
}

TEST(ZoomBlockTest, ProfileAndRampPositions)
{
    EXPECT_EQ(ZoomBlock::profile(zoom(2, 4, 6, 2)), (ZoomBlock::Profile{3, 5, 1, 1}));
    EXPECT_EQ(ZoomBlock::rampPositions(zoom(2, 4, 6, 2), 400), (ZoomBlock::RampPositions{100, 300}));
    EXPECT_EQ(ZoomBlock::rampPositions(zoom(2, 4, 6, std::nullopt), 400), (ZoomBlock::RampPositions{200, 200}));
    EXPECT_EQ(ZoomBlock::profile(zoom(2, 4, 6, -3)), ZoomBlock::profile(zoom(2, 4, 6, 0)));
    EXPECT_EQ(ZoomBlock::rampPositions(zoom(5, 5, 5, std::nullopt), 4), (ZoomBlock::RampPositions{0, 0}));
    const auto graph = ZoomBlock::rampGraph(zoom(2, 4, 6, 2), 400, 39);
    EXPECT_EQ(graph.a, QPointF(5, 34));
    EXPECT_EQ(graph.b, QPointF(100, 5));
    EXPECT_EQ(graph.c, QPointF(300, 5));
    EXPECT_EQ(graph.d, QPointF(395, 34));
    EXPECT_EQ(graph.rampInControl1, QPointF(5 + 0.42 * 95, 34));
    EXPECT_EQ(graph.rampInControl2, QPointF(5 + 0.58 * 95, 5));
}

TEST(ZoomBlockTest, LabelAndSymbol)
{
    ZoomEvent z = zoom(0, 1, 2, std::nullopt);
    z.scale = 1.5;
    EXPECT_EQ(ZoomBlock::label(z), "1.5\u00d7");
    z.scale = 2;
    EXPECT_EQ(ZoomBlock::label(z), "2.0\u00d7");
    EXPECT_EQ(ZoomBlock::symbol(z), "hand.draw");
    for (const auto& [mode, name] : {std::pair{ZoomTrackingMode::cursor, "cursorarrow.motionlines"},
                                     {ZoomTrackingMode::region, "hand.draw"},
                                     {ZoomTrackingMode::followLine, "scribble.variable"},
                                     {ZoomTrackingMode::threshold, "scope"}}) {
        z.trackingMode = mode;
        EXPECT_EQ(ZoomBlock::symbol(z), name);
    }
}

TEST(ZoomBlockTest, TrimsKeepTheRampsAndUseUpTheHold)
{
    // A 4-s zoom is 4 points wide here: presses at its start and just past it pick the two edges.
    const ZoomEvent noHold = zoom(2, 4, 6, std::nullopt);
    ZoomBlockDrag start(noHold, pointPerSecond, 0, 64, 45, {2, 20});
    EXPECT_EQ(start.kind(), Kind::resizeStart);
    auto u = *start.moveTo({1, 20}, noTargets).change;
    EXPECT_EQ(u.start, 1);
    EXPECT_EQ(u.holdDuration, 1.0);
    EXPECT_EQ(u.peak, 3.5);
    EXPECT_EQ(u.end, 6);
    EXPECT_EQ(start.moveTo({3, 20}, noTargets).change->start, 2); // no hold to give up: stays

    const ZoomEvent held = zoom(2, 4, 6, 2);
    ZoomBlockDrag end(held, {8, 64, 0}, 0, 8, 45, {47, 20}); // 8 points a second: x 16...48
    EXPECT_EQ(end.kind(), Kind::resizeEnd);
    u = *end.moveTo({24, 20}, noTargets).change; // towards 3 s
    EXPECT_EQ(u.end, 4);
    EXPECT_EQ(u.holdDuration, 0.0);
    EXPECT_EQ(u.peak, 3);
    EXPECT_EQ(u.start, 2);
}

TEST(ZoomBlockTest, MovesStayBetweenTheNeighbours)
{
    const ZoomEvent z = zoom(10, 12, 16, 1);
    ZoomBlockDrag drag(z, {64, 640, 0}, 8, 30, 45, {130, 20}); // 10 points a second
    EXPECT_EQ(drag.kind(), Kind::move);
    auto u = *drag.moveTo({180, 20}, noTargets).change;
    EXPECT_EQ(u.start, 15);
    EXPECT_EQ(u.peak, 17);
    EXPECT_EQ(u.end, 21);
    EXPECT_EQ(u.holdDuration, 1.0);
    EXPECT_EQ(drag.moveTo({0, 20}, noTargets).change->start, 8);
    EXPECT_EQ(drag.moveTo({600, 20}, noTargets).change->end, 30);
    // Longer than the room: it sits at the lower bound.
    ZoomBlockDrag cramped(zoom(10, 12, 40, std::nullopt), {64, 640, 0}, 8, 30, 45, {200, 20});
    EXPECT_EQ(cramped.moveTo({260, 20}, noTargets).change->start, 8);
}

} // namespace
} // namespace pal::timeline::timed_blocks_test
