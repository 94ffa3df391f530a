#include "editor/timeline/model/ClipBlock.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal::timeline {
namespace {

using fixtures::contentRun;
using fixtures::gapRun;
using fixtures::idNumber;

TEST(ClipBlockTest, PlacementIsNeverNarrowerThanTwoPoints)
{
    const TimelineGeometry g{100, 100, 0};
    EXPECT_EQ(ClipBlock::placement(contentRun(1, 0, 10, 1, 20, 30), g), (ClipBlock::Placement{20, 10}));
    EXPECT_EQ(ClipBlock::placement(contentRun(1, 0, 1, 1, 40, 41), g), (ClipBlock::Placement{40, 2}));
    EXPECT_EQ(ClipBlock::placement(contentRun(1, 0, 1, 1, 40, 41), {0, 100, 0}), (ClipBlock::Placement{0, 2}));
}

TEST(ClipBlockTest, WaveformShowsThePeaksOfTheRunsSourceStretch)
{
    EXPECT_EQ(ClipBlock::waveformPeakRange(contentRun(1, 10, 20, 1, 0, 10), 1000, 100),
              (ClipBlock::PeakRange{100, 200}));
    // Positions round half away from zero and stay within the peaks.
    EXPECT_EQ(ClipBlock::waveformPeakRange(contentRun(1, 0.05, 0.15, 1, 0, 1), 10, 1),
              (ClipBlock::PeakRange{1, 2}));
    EXPECT_EQ(ClipBlock::waveformPeakRange(contentRun(1, 90, 150, 1, 0, 60), 1000, 100),
              (ClipBlock::PeakRange{900, 1000}));
    EXPECT_EQ(ClipBlock::waveformPeakRange(contentRun(1, 8, 5, 1, 0, 1), 10, 10), (ClipBlock::PeakRange{8, 8}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ClipBlock::waveformPeakRange(gapRun(4, 0, 2), 10, nan), (ClipBlock::PeakRange{0, 0}));
}

TEST(ClipBlockTest, WaveformBarsAreScaledByTheLevelAndSmallOnesLeftOut)
{
    const std::vector<float> peaks{0.0f, 0.5f, 1.0f, 1.0f};
    const auto run = contentRun(1, 0, 4, 1, 0, 4);
    const LevelScale level = [](double t) { return t < 2 ? 1.0 : 0.5; };
    // 4 bars in 40 points: 9 points wide; half height = (62 - 12) x level x peak x 0.5.
    const auto bars = ClipBlock::waveformBars(run, 40, 62, peaks, 4, level, 1, 0, 40);
    ASSERT_EQ(bars.size(), 3u); // the silent first peak draws nothing
    EXPECT_EQ(bars[0], (BlockBar{10, 31 - 12.5, 9, 25}));
    EXPECT_EQ(bars[1], (BlockBar{20, 31 - 12.5, 9, 25}));
    EXPECT_EQ(bars[2], (BlockBar{30, 31 - 12.5, 9, 25}));
    const LevelScale loud = [](double) { return 7.0; }; // the level never goes beyond 1
    EXPECT_EQ(ClipBlock::waveformBars(run, 40, 62, peaks, 4, loud, 1, 0, 40)[1].height, 50);
    EXPECT_TRUE(ClipBlock::waveformBars(run, 40, 62, {}, 4, level, 1, 0, 40).empty());
    EXPECT_TRUE(ClipBlock::waveformBars(run, 40, 62, peaks, 0, level, 1, 0, 40).empty());
}

TEST(ClipBlockTest, DenseWaveformsDrawTheHighestPeakOfEachPixelColumnInView)
{
    // An hour at 100 peaks a second in a 1000-point block: 360 peaks per column.
    std::vector<float> peaks(360'000, 0.1f);
    peaks[360 * 7 + 100] = 0.9f;
    const auto run = contentRun(1, 0, 3600, 1, 0, 3600);
    const LevelScale full = [](double) { return 1.0; };
    const auto bars = ClipBlock::waveformBars(run, 1000, 62, peaks, 3600, full, 1, 0, 1000);
    ASSERT_EQ(bars.size(), 1000u);
    EXPECT_EQ(bars[7].height, 2 * (50 * 1.0 * double(0.9f) * 0.5));
    EXPECT_EQ(bars[8].height, 2 * (50 * 1.0 * double(0.1f) * 0.5));
    // Only the columns in view, at twice the pixels.
    const auto visible = ClipBlock::waveformBars(run, 1000, 62, peaks, 3600, full, 2, 500, 510);
    ASSERT_FALSE(visible.empty());
    EXPECT_LE(visible.size(), 24u);
    EXPECT_GE(visible.front().x + visible.front().width, 500);
    EXPECT_LE(visible.back().x, 510);
}

TEST(ClipBlockTest, ClicksAndKeysInsideTheRunsSourceRange)
{
    const auto run = contentRun(1, 10, 20, 1, 0, 10);
    const std::vector<double> clicks{9.9, 10, 15, 20};
    const auto markers = ClipBlock::clickMarkers(run, 100, 50, clicks);
    ASSERT_EQ(markers.size(), 2u); // the click at the run's end belongs to the next block
    EXPECT_EQ(markers[0], QPointF(0, 43));
    EXPECT_EQ(markers[1], QPointF(50, 43));

    const std::vector<double> keys{12.5, 25};
    const auto bars = ClipBlock::keyBars(run, 100, 50, keys, [](double) { return 1.0; });
    ASSERT_EQ(bars.size(), 1u);
    const double jitter = (12.5 * 97.31 - std::floor(12.5 * 97.31)) * 0.7 + 0.3;
    EXPECT_EQ(bars[0], (BlockBar{25, 25 - 40 * jitter * 0.5, 1.5, 40 * jitter}));
    EXPECT_TRUE(ClipBlock::keyBars(run, 100, 50, keys, [](double) { return 0.0; }).empty());
}

TEST(ClipBlockTest, BadgesForChangedSpeedHiddenCursorOrMotionOnWideBlocks)
{
    EXPECT_EQ(ClipBlock::badges(2, false, false, 80), (ClipBlock::Badges{"2\u00d7", false, false}));
    EXPECT_EQ(ClipBlock::badges(1, true, true, 80), (ClipBlock::Badges{std::nullopt, true, true}));
    EXPECT_EQ(ClipBlock::badges(1, false, false, 80), std::nullopt);
    EXPECT_EQ(ClipBlock::badges(2, true, false, 30), std::nullopt);
}

class ClipBlockDragTest : public ::testing::Test {
protected:
    // 1 point per second over 64 s; a block of 10 s starting at 20.
    const TimelineGeometry geometry{64, 64, 0};
    const SnapOwner self = SnapOwner::piece(TimelinePieceMenu::Kind::clipPiece, idNumber(1));
    ClipBlockDrag::Block block{idNumber(1), 20, 10, self};
    TimelineSmartGuideContext guides{std::make_shared<std::vector<TimelineSmartGuideTarget>>(
                                         std::vector<TimelineSmartGuideTarget>{{self, 36}, {SnapOwner::playhead(), 36}}),
                                     geometry};
};

TEST_F(ClipBlockDragTest, MovesTheWholePieceAndSnapsToOtherTargets)
{
    ClipBlockDrag drag({25, 10}, true);
    auto step = drag.moveTo({25, 10}, block, geometry, guides);
    EXPECT_EQ(step.cursor, LaneCursor::closedHand);
    EXPECT_EQ(step.moveTo, std::nullopt); // under half a point: no move, no guide
    EXPECT_EQ(step.guide, GuideUpdate::hide());
    step = drag.moveTo({30, 10}, block, geometry, guides);
    EXPECT_EQ(step.moveTo, 26); // the end at 36 snaps to the playhead, not to its own edge
    EXPECT_EQ(step.guide, GuideUpdate::show(36.0));
    EXPECT_EQ(step.cursor, std::nullopt);
    // Past either end of the timeline the piece stays on it.
    EXPECT_EQ(drag.moveTo({-100, 10}, block, geometry, guides).moveTo, 0);
    EXPECT_EQ(drag.moveTo({200, 10}, block, geometry, guides).moveTo, 54);
    const auto end = drag.finish();
    EXPECT_EQ(end.guide, GuideUpdate::hide());
    EXPECT_EQ(end.cursor, LaneCursor::openHand);
}

TEST_F(ClipBlockDragTest, GapsPiecesWithoutIdAndFixedRowsNeverMove)
{
    ClipBlockDrag fixed({25, 10}, false);
    const auto step = fixed.moveTo({40, 10}, block, geometry, guides);
    EXPECT_EQ(step.moveTo, std::nullopt);
    EXPECT_EQ(step.cursor, std::nullopt);
    EXPECT_EQ(fixed.finish().cursor, std::nullopt);

    ClipBlockDrag implicit({25, 10}, true);
    ClipBlockDrag::Block noID = block;
    noID.segmentID.reset();
    EXPECT_EQ(implicit.moveTo({40, 10}, noID, geometry, guides).moveTo, std::nullopt);
    // Once the row stored the piece (with an id), the same drag moves it from where it was.
    EXPECT_EQ(implicit.moveTo({41, 10}, block, geometry, guides).moveTo, 36);
}

} // namespace
} // namespace pal::timeline
