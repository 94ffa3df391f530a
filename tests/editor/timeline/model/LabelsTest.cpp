#include "editor/timeline/model/TimelineLabels.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal::timeline::labels_test {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

struct LabelCase {
    double value;
    const char* text;
};

TEST(TimelineLabelsTest, SecondsLabels)
{
    for (const LabelCase c : {LabelCase{0, "0s"}, {59.99, "59s"}, {60, "1:00"}, {61.5, "1:01"}, {3600, "60:00"},
                              {4000, "66:40"}, {-1, "0s"}, {nan, "0s"}, {inf, "0s"}, {-inf, "0s"},
                              // Beyond any whole count of seconds: the largest count, never undefined.
                              {1e300, "153722867280912930:07"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(timelineSecondsLabel(c.value), c.text);
    }
}

TEST(TimelineLabelsTest, TickIntervalIsTheFirstStepWideEnough)
{
    struct Case {
        double pointsPerSecond;
        double interval;
    };
    for (const Case c : {Case{1000, 0.1}, {100, 1}, {3, 30}, {0.001, 7200}, {0, 7200}, {-5, 7200}, {nan, 7200},
                         {64, 1}, {63.9, 2}}) {
        SCOPED_TRACE(c.pointsPerSecond);
        EXPECT_EQ(timelineTickInterval(c.pointsPerSecond, 64), c.interval);
    }
}

TEST(TimelineLabelsTest, RulerLabels)
{
    struct Case {
        double seconds;
        double interval;
        const char* text;
    };
    for (const Case c : {Case{12.34, 0.5, "12.3s"}, {12.34, 2, "12s"}, {75, 15, "1:15"}, {2.5, 0.2, "2.5s"},
                         {nan, 0.5, "0s"}, {inf, 30, "0s"}, {-inf, 0.5, "0s"}}) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(timelineRulerLabel(c.seconds, c.interval), c.text);
    }
}

TEST(TimelineLabelsTest, TimecodeTruncatesAfterDoubleArithmetic)
{
    for (const LabelCase c :
         {LabelCase{0, "00:00.00"}, {0.29, "00:00.28"}, {2.3, "00:02.29"}, {1.23, "00:01.23"}, {59.999, "00:59.99"},
          {61.5, "01:01.50"}, {3599.99, "59:59.98"}, {3600, "60:00.00"}, {6000, "100:00.00"}, {-0.0, "00:00.00"},
          {-0.5, "00:00.00"}, {nan, "00:00.00"}, {inf, "00:00.00"}, {1e300, "153722867280912930:07.00"}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(timecodeLabel(c.value), c.text);
    }
}

TEST(TimelineLabelsTest, SpeedZoomAndVolumeLabels)
{
    EXPECT_EQ(speedLabel(2), "2\u00d7");
    EXPECT_EQ(speedLabel(0.5), "0.5\u00d7");
    EXPECT_EQ(speedLabel(0.25), "0.25\u00d7");
    EXPECT_EQ(speedLabel(3.25), "3.2\u00d7");
    EXPECT_EQ(zoomScaleLabel(2), "2.0\u00d7");
    EXPECT_EQ(zoomScaleLabel(1.5), "1.5\u00d7");
    EXPECT_EQ(percentLabel(0.25), "25%");
    EXPECT_EQ(percentLabel(0.296), "30%"); // rounded, not truncated
    EXPECT_EQ(percentLabel(nan), "0%");
}

} // namespace
} // namespace pal::timeline::labels_test
