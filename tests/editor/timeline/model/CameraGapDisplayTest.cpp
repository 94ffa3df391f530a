#include "editor/timeline/model/CameraGapDisplay.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal::timeline {
namespace {

using CameraGapDisplay::Interval;
using fixtures::contentRun;
using fixtures::piece;

TEST(CameraGapDisplayTest, VisibleIntervalsMergeNeighboursWithinAMillisecond)
{
    struct Case {
        const char* name;
        std::vector<ClipSegment> pieces;
        std::vector<Interval> intervals;
    };
    const Case cases[] = {
        {"0.0005 s apart: one stretch", {piece(1, 0, 5, 0), piece(2, 5.0005, 9, 5)}, {{0, 9}}},
        {"0.002 s apart: two", {piece(1, 0, 5, 0), piece(2, 5.002, 9, 5)}, {{0, 5}, {5.002, 9}}},
        {"out of source order: sorted", {piece(1, 6, 9, 0), piece(2, 0, 3, 3)}, {{0, 3}, {6, 9}}},
        {"overlapping: merged", {piece(1, 2, 6, 0), piece(2, 0, 4, 4)}, {{0, 6}}},
        {"only an empty piece", {piece(1, 4, 4, 0)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CameraGapDisplay::visibleSourceIntervals(TimelineMapper(c.pieces, 0, 20)), c.intervals);
    }
}

TEST(CameraGapDisplayTest, ARunIsCutIntoTheFragmentsThatAreStillShown)
{
    const auto intervals = CameraGapDisplay::visibleSourceIntervals(
        TimelineMapper(std::vector{piece(1, 0, 5, 0), piece(2, 5.002, 9, 5)}, 0, 20));
    const auto camera = contentRun(7, 0, 9, 1, 0, 9);
    const auto fragments = CameraGapDisplay::fragments(3, camera, intervals);
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[0], (CameraGapDisplay::Fragment{contentRun(7, 0, 5, 1, 0, 5), 3, false}));
    EXPECT_EQ(fragments[1], (CameraGapDisplay::Fragment{contentRun(7, 5.002, 9, 1, 5.002, 9), 3, true}));
}

TEST(CameraGapDisplayTest, ClippingFollowsTheRunsSpeedAndDropsTouchingOrHiddenRuns)
{
    // Speed 2: the second half of the source starts half the timeline length later.
    const auto fast = contentRun(1, 10, 20, 2, 4, 9);
    EXPECT_EQ(CameraGapDisplay::clip(fast, {15, 30}), contentRun(1, 15, 20, 2, 6.5, 9));
    EXPECT_EQ(CameraGapDisplay::clip(fast, {20, 30}), std::nullopt); // only touches
    EXPECT_TRUE(CameraGapDisplay::fragments(0, contentRun(1, 6, 8, 1, 0, 2), {{0, 5}, {9, 12}}).empty());
}

} // namespace
} // namespace pal::timeline
