#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelineViewport.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal::timeline {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(TimelineGeometryTest, MapsTimesAndPointsBothWaysWithoutClamping)
{
    const TimelineGeometry g{10, 500, 2};
    EXPECT_EQ(g.xForTime(2), 0);
    EXPECT_EQ(g.timeForX(0), 2);
    EXPECT_EQ(g.xForTime(12), 500);
    EXPECT_EQ(g.xForTime(0), -100);  // before the origin
    EXPECT_EQ(g.xForTime(14), 600);  // past the end
    EXPECT_EQ(g.timeForX(750), 17);
    EXPECT_EQ(g.pointsPerSecond(), 50);
    EXPECT_EQ(g.timeBetween(100, 150), 1);
    EXPECT_EQ(g.distance(3, 5), 100);
    const TimelineGeometry unit{7.3, 913.7, 0};
    EXPECT_EQ(unit.xForTime(unit.duration), unit.width); // the end lands exactly on the width
}

TEST(TimelineGeometryTest, DegenerateGeometriesPutEverythingAtTheStart)
{
    const TimelineGeometry noDuration{0, 500, 3};
    EXPECT_EQ(noDuration.xForTime(42), 0);
    EXPECT_EQ(noDuration.distance(1, 9), 0);
    const TimelineGeometry noWidth{10, 0, 3};
    EXPECT_EQ(noWidth.timeForX(250), 3);
    EXPECT_EQ(noWidth.timeBetween(0, 400), 0);
}

TEST(TimelineGeometryTest, PlayheadBeamStaysOnTheStrip)
{
    const TimelineGeometry g{10, 500, 0};
    struct Case {
        double time;
        double x;
    };
    for (const Case c : {Case{5, 250}, Case{-1, 0}, Case{11, 500}, Case{10, 500}, Case{nan, 0}, Case{inf, 500}}) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(playheadBeamX(g, c.time), c.x);
    }
    EXPECT_EQ(playheadBeamX({0, 500, 0}, 5), 0);
}

TEST(TimelineViewportTest, ZoomLimitsFollowWidthAndDuration)
{
    EXPECT_EQ(TimelineViewport::maxZoom(500, 10), 8);
    EXPECT_EQ(TimelineViewport::clampedZoom(20, 500, 10), 8);
    EXPECT_EQ(TimelineViewport::clampedZoom(0.3, 500, 10), 1);
    EXPECT_EQ(TimelineViewport::maxZoom(1000, 1), 1); // 0.4 would be below the whole timeline
    EXPECT_EQ(TimelineViewport::maxZoom(0.5, 1), 400); // widths below 1 count as 1
    EXPECT_EQ(TimelineViewport::clampedZoom(nan, 500, 10), 1);
    TimelineViewport v;
    v.zoomLevel = 3;
    EXPECT_EQ(v.contentWidth(500), 1500);
}

TEST(TimelineViewportTest, ZoomKeepsThePointUnderTheAnchor)
{
    TimelineViewport v{2, 300};
    const auto scroll = v.zoomed(4, 100.0, 500, 100, 0);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(*scroll, 700);
    EXPECT_EQ(v.zoomLevel, 4);
    EXPECT_EQ(v.scrollX, 300); // the strip reports the new offset itself
    v.scrolled(*scroll);
    const TimelineGeometry before{100, 500 * 2, 0};
    const TimelineGeometry after{100, 500 * 4, 0};
    EXPECT_DOUBLE_EQ(after.timeForX(100 + 700), before.timeForX(100 + 300));
}

TEST(TimelineViewportTest, ZoomBackToTheWholeTimelineScrollsHome)
{
    TimelineViewport v{3, 250};
    EXPECT_TRUE(v.showsScrollIndicators());
    EXPECT_EQ(v.zoomed(1.0005, 10.0, 500, 100, 0), 0.0);
    EXPECT_EQ(v.scrollX, 0);
    EXPECT_FALSE(v.showsScrollIndicators());
}

TEST(TimelineViewportTest, RequestsThatChangeNothingAreIgnored)
{
    TimelineViewport v{2, 300};
    EXPECT_FALSE(v.zoomed(2.00005, 100.0, 500, 100, 0)); // within 0.0001
    EXPECT_FALSE(v.zoomed(4, 100.0, 1, 100, 0));        // no real width yet
    EXPECT_FALSE(v.zoomed(nan, 100.0, 500, 100, 0));
    EXPECT_EQ(v, (TimelineViewport{2, 300}));
}

TEST(TimelineViewportTest, DefaultAnchorIsThePlayheadWhenVisible)
{
    TimelineViewport v{2, 100};
    // Content 1000 points for 10 s: the playhead at 3 s is at 300 - 100 = 200 in the visible strip.
    EXPECT_EQ(v.defaultZoomAnchor(3, 500, 10), 200);
    EXPECT_EQ(v.defaultZoomAnchor(9, 500, 10), 250); // out of view: the middle
    // Zooming without an anchor keeps the playhead where it is.
    const auto scroll = v.zoomed(4, std::nullopt, 500, 10, 3);
    ASSERT_TRUE(scroll);
    EXPECT_EQ(*scroll, 4.0 / 2 * (200 + 100) - 200);
}

TEST(TimelineViewportTest, WidthChangesKeepZoomWithinWhatTheNewWidthAllows)
{
    TimelineViewport v{4, 600};
    EXPECT_EQ(v.resized(500, 500.4, 10, 0), TimelineViewport::Resize{}); // too small a change
    EXPECT_EQ(v.resized(500, 1, 10, 0), TimelineViewport::Resize{});     // not a real width
    EXPECT_EQ(v.resized(1, 500, 10, 0), (TimelineViewport::Resize{true, std::nullopt}));
    EXPECT_EQ(v, (TimelineViewport{4, 600}));

    // 500 -> 800 points over 10 s: zoom 4 is still allowed (max 5); the playhead at 5 s (x 1000 of
    // 2000 content points, 400 in view) stays under the same visible x.
    const auto r = v.resized(500, 800, 10, 5);
    EXPECT_TRUE(r.storeWidth);
    EXPECT_EQ(v.zoomLevel, 4);
    ASSERT_TRUE(r.scrollTo);
    EXPECT_EQ(*r.scrollTo, (400 + 600) * (4.0 * 800 / 2000) - (800.0 / 500) * 400);

    // Wide enough that zoom 4 is more than 400 points a second: the zoom comes down to the limit.
    TimelineViewport wide{4, 600};
    wide.resized(500, 2000, 10, 2.5);
    EXPECT_EQ(wide.zoomLevel, 2);
    TimelineViewport whole{1.5, 100};
    EXPECT_EQ(whole.resized(500, 4000, 10, 0), (TimelineViewport::Resize{true, 0.0}));
    EXPECT_EQ(whole.scrollX, 0);
}

TEST(TimelineViewportTest, FirstLayoutClampsTheZoomAndScrollReportsAreNeverNegative)
{
    TimelineViewport v{20, 0};
    v.firstShown(500, 10);
    EXPECT_EQ(v.zoomLevel, 8);
    v.scrolled(-40);
    EXPECT_EQ(v.scrollX, 0);
    v.scrolled(nan);
    EXPECT_EQ(v.scrollX, 0);
    v.scrolled(75);
    EXPECT_EQ(v.scrollX, 75);
}

} // namespace
} // namespace pal::timeline
