#include "editor/timeline/model/BoundaryHandleDrag.h"
#include "editor/timeline/model/CutTool.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal::timeline {
namespace {

const TimelineGeometry pointPerSecond{64, 64, 0};

TEST(BoundaryHandleDragTest, StartsAfterTwoPointsAndReportsAbsoluteTimes)
{
    BoundaryHandleDrag drag(4, pointPerSecond, {40, 20});
    EXPECT_EQ(drag.moveTo({41, 20}), std::nullopt); // 1 point: not yet a drag
    EXPECT_FALSE(drag.hasStarted());
    EXPECT_EQ(drag.moveTo({41, 21.5}), std::nullopt); // diagonal, still under 2 points
    EXPECT_EQ(drag.moveTo({43, 20}), 7);             // the first value includes the distance covered
    EXPECT_TRUE(drag.hasStarted());
    EXPECT_EQ(drag.moveTo({41, 20}), 5); // once started, every step reports
    EXPECT_EQ(drag.moveTo({20, 20}), -16); // the lane clamps, not the handle
}

TEST(BoundaryHandleDragTest, EachDragStartsFromItsOwnInitialValue)
{
    BoundaryHandleDrag first(4, pointPerSecond, {40, 0});
    EXPECT_EQ(first.moveTo({60, 0}), 24);
    // The lane wrote 24; the next drag of the same handle starts from there.
    BoundaryHandleDrag second(24, pointPerSecond, {60, 0});
    EXPECT_EQ(second.moveTo({70, 0}), 34);
    BoundaryHandleDrag flat(4, {10, 0, 0}, {0, 0});
    EXPECT_EQ(flat.moveTo({50, 0}), 4); // a zero-width strip moves nothing
}

TEST(CutToolTest, SplitTimeStaysOnTheStrip)
{
    const TimelineGeometry g{10, 100, 5};
    struct Case {
        double x;
        double time;
    };
    for (const Case c : {Case{0, 5}, {50, 10}, {100, 15}, {140, 15}, {-20, 5},
                         {std::numeric_limits<double>::quiet_NaN(), 5}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(cutToolSplitTime(g, c.x), c.time);
    }
    EXPECT_EQ(cutToolSplitTime({10, 0, 5}, 60), 5);
}

} // namespace
} // namespace pal::timeline
