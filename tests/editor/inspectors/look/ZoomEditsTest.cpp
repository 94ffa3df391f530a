// The zoom inspector's reading of a zoom region's timing and its rebuilding around the peak, the
// Speed Blur and Snap to Edges scales, the tracking choice, and the automatic regions.
#include "editor/inspectors/look/ZoomEdits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

using namespace zoominspector;

ZoomEvent zoomAt(double start, double peak, double end, std::optional<double> hold = std::nullopt)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = start;
    zoom.peak = peak;
    zoom.end = end;
    zoom.scale = 2;
    zoom.holdDuration = hold;
    return zoom;
}

TEST(ZoomTiming, ReadsAHoldCentredOnThePeakWithTheMeanRamp)
{
    struct Case {
        const char* name;
        ZoomEvent zoom;
        ZoomTiming expected;
    };
    const Case cases[] = {
        {"no hold", zoomAt(1, 3, 5), {0, 2, 2, 2}},
        {"a hold", zoomAt(0.5, 3, 5.5, 1.0), {1, 2, 2, 2}},
        {"uneven ramps", zoomAt(2, 3, 7), {0, 1, 4, 2.5}},
        {"a hold past both ends", zoomAt(1, 3, 5, 10), {10, 0, 0, 0}},
        {"a negative hold counts as none", zoomAt(1, 3, 5, -2), {0, 2, 2, 2}},
        {"a hold that is not a number counts as none", zoomAt(1, 3, 5, std::nan("")), {0, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(timing(c.zoom), c.expected);
    }
}

TEST(ZoomTiming, HoldAndTransitionRebuildStartAndEndAroundTheUnmovedPeak)
{
    struct Case {
        const char* name;
        ZoomEvent zoom;
        bool hold; // else transition
        double value;
        double duration;
        double start, end;
        std::optional<double> storedHold;
    };
    const Case cases[] = {
        {"hold 1 keeps the mean ramp", zoomAt(1, 3, 5), true, 1.0, 10, 0.5, 5.5, 1.0},
        {"transition 0 with hold 1", zoomAt(0.5, 3, 5.5, 1.0), false, 0, 10, 2.5, 3.5, 1.0},
        {"a hold above 3 s is 3 s", zoomAt(1, 3, 5), true, 7, 10, 0, 6.5, 3.0},
        {"a transition above 2.5 s is 2.5 s", zoomAt(1, 3, 5), false, 9, 10, 0.5, 5.5, std::nullopt},
        {"a negative hold is none", zoomAt(1, 3, 5, 1.0), true, -1, 10, 1.5, 4.5, 0.0},
        {"start never below 0", zoomAt(0, 0.4, 1.4), false, 1.0, 10, 0, 1.4, std::nullopt},
        {"end never past the recording", zoomAt(1, 3, 5), true, 2, 4.5, 0, 4.5, 2.0},
        {"an absent hold stays absent", zoomAt(1, 3, 5), false, 1, 10, 2, 4, std::nullopt},
        {"end unbounded while the length is unknown", zoomAt(1, 3, 5), true, 1, 0, 0.5, 5.5, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ZoomEvent changed = c.hold ? withHold(c.zoom, c.value, c.duration) : withTransition(c.zoom, c.value, c.duration);
        EXPECT_DOUBLE_EQ(changed.start, c.start);
        EXPECT_DOUBLE_EQ(changed.end, c.end);
        EXPECT_EQ(changed.peak, c.zoom.peak);
        EXPECT_EQ(changed.holdDuration, c.storedHold);
    }
}

TEST(ZoomTiming, AnotherZoomsTimingKeepsEverythingElseAndStoresTheHoldEvenAsZero)
{
    ZoomEvent target = zoomAt(10, 12, 14, 0.5);
    target.trackingMode = ZoomTrackingMode::followLine;
    target.scale = 2.5;
    target.edgeSnap = 0.1;
    const ZoomEvent changed = withTimingOf(target, zoomAt(1, 3, 5), 60);
    EXPECT_EQ(changed.holdDuration, 0.0);
    EXPECT_DOUBLE_EQ(changed.start, 10);
    EXPECT_DOUBLE_EQ(changed.end, 14);
    ZoomEvent expected = target;
    expected.holdDuration = 0.0;
    expected.start = changed.start;
    expected.end = changed.end;
    EXPECT_EQ(changed, expected);

    const ZoomEvent held = withTimingOf(target, zoomAt(0.5, 3, 5.5, 1.0), 60);
    EXPECT_EQ(held.holdDuration, 1.0);
    EXPECT_DOUBLE_EQ(held.start, 9.5);
    EXPECT_DOUBLE_EQ(held.end, 14.5);
}

TEST(ZoomReadings, SpeedBlurShowsTheIntensityWithFourTenthsAtFullScale)
{
    const std::pair<std::optional<double>, double> reads[] = {
        {0.2, 0.5}, {0.5, 1.0}, {std::nullopt, 0.0}, {-0.3, 0.0}, {0.4, 1.0}, {0.1, 0.25},
    };
    for (const auto& [stored, shown] : reads) {
        ZoomEvent zoom = zoomAt(1, 2, 3);
        zoom.motionBlurIntensity = stored;
        EXPECT_DOUBLE_EQ(speedBlurSliderValue(zoom), shown);
    }
    const std::pair<double, double> writes[] = {{1.0, 0.4}, {0.5, 0.2}, {0.0, 0.0}, {-1, 0.0}, {3, 0.4}};
    for (const auto& [slider, stored] : writes)
        EXPECT_EQ(withSpeedBlurSliderValue(zoomAt(1, 2, 3), slider).motionBlurIntensity, stored);
}

TEST(ZoomReadings, SnapToEdgesShowsAQuarterUntilSetAndKeepsWithinItsRange)
{
    ZoomEvent zoom = zoomAt(1, 2, 3);
    EXPECT_EQ(edgeSnapValue(zoom), 0.25);
    zoom.edgeSnap = 0.6;
    EXPECT_EQ(edgeSnapValue(zoom), 0.45);
    EXPECT_EQ(withEdgeSnap(zoom, 0.7).edgeSnap, 0.45);
    EXPECT_EQ(withEdgeSnap(zoom, -0.1).edgeSnap, 0.0);
    EXPECT_EQ(withEdgeSnap(zoom, 0.3).edgeSnap, 0.3);
}

TEST(ZoomReadings, TrackingReadsFixedSpotForACursorZoomWithoutPointerMovement)
{
    struct Case {
        std::optional<ZoomTrackingMode> stored;
        bool movement;
        ZoomTrackingMode shown;
    };
    const Case cases[] = {
        {std::nullopt, true, ZoomTrackingMode::region},
        {ZoomTrackingMode::cursor, true, ZoomTrackingMode::cursor},
        {ZoomTrackingMode::cursor, false, ZoomTrackingMode::region},
        {ZoomTrackingMode::threshold, false, ZoomTrackingMode::threshold},
        {ZoomTrackingMode::followLine, false, ZoomTrackingMode::followLine},
    };
    for (const Case& c : cases) {
        ZoomEvent zoom = zoomAt(1, 2, 3);
        zoom.trackingMode = c.stored;
        EXPECT_EQ(shownTrackingMode(zoom, c.movement), c.shown);
    }
    EXPECT_EQ(withTrackingMode(zoomAt(1, 2, 3), ZoomTrackingMode::cursor, false).trackingMode, ZoomTrackingMode::region);
    EXPECT_EQ(withTrackingMode(zoomAt(1, 2, 3), ZoomTrackingMode::cursor, true).trackingMode, ZoomTrackingMode::cursor);
}

TEST(AutomaticZooms, OnPutsTheGeneratedZoomsFirstAndOffKeepsOnlyTheHandMadeOnes)
{
    CursorEvent click;
    click.event = CursorEventKind::leftClick;
    click.timestamp = 4;
    click.x = 0.5;
    click.y = 0.5;
    CursorEvent later = click;
    later.timestamp = 20;
    const std::vector<CursorEvent> clicks{later, click};

    ZoomEvent manual = zoomAt(1, 2, 3);
    ZoomEvent oldAutomatic = zoomAt(8, 9, 10);
    oldAutomatic.isAutomatic = true;
    const std::vector<ZoomEvent> zooms{manual, oldAutomatic};
    EXPECT_TRUE(hasAutomaticZooms(zooms));

    const auto on = withAutomaticZooms(zooms, true, clicks);
    ASSERT_EQ(on.size(), 3u);
    EXPECT_TRUE(on[0].isAutomatic);
    EXPECT_TRUE(on[1].isAutomatic);
    EXPECT_EQ(on[2], manual);
    // 0.5 s lead, 2 s held past the click, twice the size, and the threshold mode.
    EXPECT_DOUBLE_EQ(on[0].start, 3.5);
    EXPECT_DOUBLE_EQ(on[0].end, 6.5);
    EXPECT_EQ(on[0].scale, 2.0);
    EXPECT_EQ(on[0].holdDuration, 2.0);
    EXPECT_EQ(on[0].trackingMode, ZoomTrackingMode::threshold);
    EXPECT_DOUBLE_EQ(on[1].start, 19.5);

    const auto off = withAutomaticZooms(on, false, clicks);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(off[0], manual);
    EXPECT_FALSE(hasAutomaticZooms(off));
}

} // namespace
} // namespace pal
