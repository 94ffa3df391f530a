// The strip's zoom and scroll rules: limits, the anchor that stays put, width and length changes,
// the reveal after a seek and following the playing playhead, against a scroll view that clamps
// and reports back as the strip's does.
#include "editor/timeline/TimelineZoomController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace pal::timeline {
namespace {

struct Scroll {
    double x;
    bool animated;
};

// Clamps to the content the controller lays out and reports the offset back, as the strip does.
class ReportingScroller final : public StripScroller {
public:
    explicit ReportingScroller(TimelineZoomController& zoom) : m_zoom(zoom) {}
    void scrollTo(double x, bool animated) override
    {
        const double largest = std::max(0.0, m_zoom.contentWidth() - m_zoom.viewportWidth());
        const double clamped = std::round(std::clamp(x, 0.0, largest));
        scrolls.push_back({clamped, animated});
        m_zoom.handleScroll(clamped);
    }
    std::vector<Scroll> scrolls;

private:
    TimelineZoomController& m_zoom;
};

class ZoomControllerTest : public ::testing::Test {
protected:
    void open(double duration, double width)
    {
        m_duration = duration;
        zoom.viewportDidAppear(width);
    }
    double visiblePlayheadX() const
    {
        return playhead / zoom.duration() * zoom.contentWidth() - zoom.scrollX();
    }

    double m_duration = 10;
    double playhead = 0;
    bool playing = false;
    TimelineZoomController zoom{{[this] { return m_duration; }, [this] { return playhead; }, [this] { return playing; }}};
    ReportingScroller scroller{zoom};
};

TEST_F(ZoomControllerTest, RequestsAreHeldBetweenTheWholeTimelineAndFourHundredPointsASecond)
{
    struct Case {
        double duration;
        double request;
        double level;
    };
    for (const Case c : {Case{10, 0.5, 1}, {10, 1000, 5}, {10, 3, 3}, {1, 4, 1}, {0, 4, 1}}) {
        SCOPED_TRACE(c.request);
        TimelineZoomController fresh{{[&] { return c.duration; }, [] { return 0.0; }, [] { return false; }}};
        fresh.viewportDidAppear(800);
        fresh.setZoomLevel(c.request);
        EXPECT_DOUBLE_EQ(fresh.zoomLevel(), c.level);
    }
    open(10, 800);
    EXPECT_DOUBLE_EQ(zoom.maximumZoomLevel(), 5);
}

TEST_F(ZoomControllerTest, ZoomingKeepsTheContentUnderTheAnchorWhereItIs)
{
    open(10, 800);
    zoom.setScroller(&scroller);
    zoom.setZoomLevel(2);
    scroller.scrollTo(100, false);
    playhead = 300.0 / 1600 * 10; // visible at x = 200
    ASSERT_DOUBLE_EQ(visiblePlayheadX(), 200);
    zoom.setZoomLevel(3);
    EXPECT_DOUBLE_EQ(zoom.scrollX(), 250);
    EXPECT_DOUBLE_EQ(visiblePlayheadX(), 200);

    // Out of view, the middle of the strip stays put; a pinch or a zoom scroll at a point keeps that point.
    playhead = 0;
    zoom.setZoomLevel(4);
    EXPECT_DOUBLE_EQ(zoom.scrollX(), std::round(4.0 / 3 * (400 + 250) - 400));
    const double before = zoom.scrollX();
    zoom.handleZoomScroll(0.5, 100);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 2);
    EXPECT_DOUBLE_EQ(zoom.scrollX(), std::round(0.5 * (100 + before) - 100));
}

TEST_F(ZoomControllerTest, ChangesBelowATenThousandthAreIgnoredAndTheMinimumScrollsBackToTheStart)
{
    open(10, 800);
    zoom.setScroller(&scroller);
    zoom.setZoomLevel(3);
    scroller.scrollTo(600, false);
    const std::size_t scrolls = scroller.scrolls.size();
    zoom.setZoomLevel(3.00005);
    EXPECT_EQ(scroller.scrolls.size(), scrolls);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 3);
    zoom.setZoomLevel(1);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 1);
    EXPECT_DOUBLE_EQ(zoom.scrollX(), 0);
    EXPECT_FALSE(zoom.showsScrollIndicators());
}

TEST_F(ZoomControllerTest, APinchStepAtMostHalvesTheLevel)
{
    open(10, 800);
    zoom.setZoomLevel(4);
    zoom.handleMagnify(-0.7, 400);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 2);
    zoom.handleMagnify(0.25, 400);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 2.5);
}

TEST_F(ZoomControllerTest, AWiderOrNarrowerStripKeepsTheZoomWithinItsNewLimit)
{
    open(10, 400);
    zoom.setScroller(&scroller);
    zoom.setZoomLevel(4);
    zoom.viewportWidthDidChange(400.4);
    EXPECT_DOUBLE_EQ(zoom.viewportWidth(), 400);
    zoom.viewportWidthDidChange(1600);
    EXPECT_DOUBLE_EQ(zoom.viewportWidth(), 1600);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 2.5);

    // A shorter timeline lowers the limit at once, the level when the length is published again.
    m_duration = 2;
    EXPECT_DOUBLE_EQ(zoom.maximumZoomLevel(), 1);
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 2.5);
    zoom.durationDidChange();
    EXPECT_DOUBLE_EQ(zoom.zoomLevel(), 1);
}

TEST_F(ZoomControllerTest, ASeekFromTheBarBringsAPlayheadNearTheEdgesToTheMiddle)
{
    open(10, 800);
    zoom.setScroller(&scroller);
    zoom.setZoomLevel(4);
    scroller.scrollTo(1000, false);
    struct Case {
        double visibleX;
        bool moves;
    };
    for (const Case c : {Case{400, false}, {50, true}, {760, true}, {80, false}, {720, false}}) {
        SCOPED_TRACE(c.visibleX);
        scroller.scrollTo(1000, false);
        scroller.scrolls.clear();
        playhead = (1000 + c.visibleX) / 3200 * 10;
        zoom.revealPlayhead(true);
        ASSERT_EQ(scroller.scrolls.size(), c.moves ? 1u : 0u);
        if (c.moves) {
            EXPECT_TRUE(scroller.scrolls[0].animated);
            EXPECT_DOUBLE_EQ(visiblePlayheadX(), 400);
        }
    }
    zoom.setZoomLevel(1);
    scroller.scrolls.clear();
    playhead = 9.9;
    zoom.revealPlayhead(true);
    EXPECT_TRUE(scroller.scrolls.empty()) << "the whole timeline is in view";
}

TEST_F(ZoomControllerTest, PlaybackJumpsTheStripWhenThePlayheadLeavesTheMiddleSeventyPercent)
{
    // 100 s at twice the width: 16 points a second, about half a point per tick at 30 ticks a second.
    open(100, 800);
    zoom.setScroller(&scroller);
    zoom.setZoomLevel(2);
    playing = true;
    std::vector<double> jumpsAtVisibleX;
    // Up to 55 s: the strip jumps once (the second jump, at 60 s, would be clamped at the content's end).
    for (int tick = 0; tick <= 30 * 55; ++tick) {
        playhead = tick / 30.0;
        const double before = visiblePlayheadX();
        const double scrollX = zoom.scrollX();
        zoom.followPlayheadStep();
        if (zoom.scrollX() != scrollX) {
            jumpsAtVisibleX.push_back(before);
            EXPECT_NEAR(visiblePlayheadX(), 400, 0.5);
        }
    }
    // The jump comes once the playhead passes x = 680; the strip is still before and after it.
    ASSERT_EQ(jumpsAtVisibleX.size(), 1u);
    EXPECT_GT(jumpsAtVisibleX[0], 680);
    EXPECT_LT(jumpsAtVisibleX[0], 681);
    EXPECT_FALSE(zoom.isFollowingPlayhead());

    // Paused or at the whole timeline the strip never moves.
    scroller.scrolls.clear();
    playing = false;
    playhead = 99;
    zoom.followPlayheadStep();
    EXPECT_TRUE(scroller.scrolls.empty());
    zoom.setZoomLevel(1);
    scroller.scrolls.clear();
    playing = true;
    zoom.followPlayheadStep();
    EXPECT_TRUE(scroller.scrolls.empty());
}

TEST_F(ZoomControllerTest, AtHighZoomTheStripFollowsThePlayheadOnEveryTick)
{
    open(100, 800);
    zoom.setScroller(&scroller);
    zoom.setZoomLevel(40);
    playing = true;
    int ticksScrolled = 0;
    for (int tick = 0; tick < 30 * 10; ++tick) {
        playhead = tick / 30.0;
        const double scrollX = zoom.scrollX();
        zoom.followPlayheadStep();
        ticksScrolled += zoom.scrollX() != scrollX;
    }
    // After the first jump (about 1.3 s in) every tick moves the strip with the playhead.
    EXPECT_GT(ticksScrolled, 30 * 8);
    EXPECT_NEAR(visiblePlayheadX(), 400, 1);
}

} // namespace
} // namespace pal::timeline
