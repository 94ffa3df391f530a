#include "editor/timeline/model/SmartGuides.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal::timeline {
namespace {

using Targets = std::vector<TimelineSmartGuideTarget>;
constexpr double threshold = TimelineSmartGuideContext::snapThreshold;
// One point a second; 64 is a power of two, so every x below is exact.
const TimelineGeometry pointPerSecond{64, 64, 0};

TEST(SnappedMoveTest, WithoutTargetsTheBlockIsOnlyClamped)
{
    EXPECT_EQ(snappedMove(12, 15, 0, 10, pointPerSecond, threshold, {}, {}), (SnappedMove{10, 13, std::nullopt}));
    EXPECT_EQ(snappedMove(-3, 0, 0, 10, pointPerSecond, threshold, {}, {}), (SnappedMove{0, 3, std::nullopt}));
}

TEST(SnappedMoveTest, TheNearestEdgeWinsAndTiesGoToTheStart)
{
    struct Case {
        const char* name;
        Targets targets;
        SnappedMove expected;
    };
    // A block from 20 to 30.
    const Case cases[] = {
        {"end 5 points from the playhead beats start 6 from a piece",
         {{"clip:A", 14}, {"playhead", 35}},
         {25, 35, 35.0}},
        {"equal distances: the start's target", {{"clip:A", 24}, {"clip:B", 26}}, {24, 34, 24.0}},
        {"equal distances at one edge: the earlier target", {{"clip:A", 17}, {"clip:B", 23}}, {17, 27, 17.0}},
        {"exactly 7 points snaps", {{"clip:A", 13}}, {13, 23, 13.0}},
        {"7.01 points does not", {{"clip:A", 12.99}}, {20, 30, std::nullopt}},
        {"a snap pushing the start out of bounds is skipped for the next best",
         {{"clip:A", 35.5}, {"clip:B", 14}},
         {14, 24, 14.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snappedMove(20, 30, 0, 25, pointPerSecond, threshold, c.targets, {}), c.expected);
    }
}

TEST(SnappedMoveTest, OwnTargetsAreSkippedAndEveryTargetCountsWithoutExclusions)
{
    const Targets targets{{"clip:SELF", 18}, {"clip:OTHER", 24.5}};
    const std::vector<std::string> self{"clip:SELF"};
    EXPECT_EQ(snappedMove(20, 30, 0, 100, pointPerSecond, threshold, targets, self).guide, 24.5);
    EXPECT_EQ(snappedMove(20, 30, 0, 100, pointPerSecond, threshold, targets, {}).guide, 18.0);
}

TEST(SnappedMoveTest, DegenerateInputs)
{
    const Targets targets{{"a", 900}, {"b", 3}};
    // Without a duration every distance is 0: the first target in bounds wins, whatever its time.
    EXPECT_EQ(snappedMove(20, 30, 0, 100, {0, 64, 0}, threshold, targets, {}), (SnappedMove{3, 13, 3.0}));
    // A negative or undefined length is a zero-length block.
    EXPECT_EQ(snappedMove(20, 10, 0, 100, pointPerSecond, threshold, {}, {}), (SnappedMove{20, 20, std::nullopt}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(snappedMove(20, nan, 0, 100, pointPerSecond, threshold, {}, {}), (SnappedMove{20, 20, std::nullopt}));
    EXPECT_EQ(snappedMove(nan, 5, 2, 100, pointPerSecond, threshold, {}, {}).start, 2);
}

TEST(SnappedEdgeTest, SnapsToTargetsInsideItsBoundsOnly)
{
    const Targets targets{{"x", 11}, {"y", 16}, {"z", 9.5}};
    EXPECT_EQ(snappedEdge(10, 0, 100, pointPerSecond, threshold, targets, {}), (SnappedEdge{9.5, 9.5}));
    EXPECT_EQ(snappedEdge(10, 10, 100, pointPerSecond, threshold, targets, {}), (SnappedEdge{11, 11.0}));
    EXPECT_EQ(snappedEdge(50, 0, 100, pointPerSecond, threshold, targets, {}), (SnappedEdge{50, std::nullopt}));
    EXPECT_EQ(snappedEdge(-4, 0, 100, pointPerSecond, threshold, {}, {}), (SnappedEdge{0, std::nullopt}));
    const std::vector<std::string> excluded{"z"};
    EXPECT_EQ(snappedEdge(10, 0, 100, pointPerSecond, threshold, targets, excluded).guide, 11.0);
}

TEST(SmartGuideOwnersTest, OwnerIdsNameTheirBlocks)
{
    const Uuid id = *Uuid::fromString("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    const Uuid track = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
    EXPECT_EQ(pieceOwnerID(TimelinePieceMenu::Kind::clipPiece, id), "clip:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(pieceOwnerID(TimelinePieceMenu::Kind::cameraPiece, id), "camera:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(pieceOwnerID(TimelinePieceMenu::Kind::keySoundPiece, id),
              "key-sound:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(implicitPieceOwnerID(TimelinePieceMenu::Kind::clipPiece, 2), "clip:implicit:2");
    EXPECT_EQ(audioClipOwnerID(track, id),
              "audio:11111111-2222-3333-4444-555555555555:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(overlayOwnerID(id), "overlay:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
    EXPECT_EQ(zoomOwnerID(id), "zoom:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
}

TEST(SmartGuideContextTest, TheDefaultContextNeverSnaps)
{
    const TimelineSmartGuideContext context;
    EXPECT_TRUE(context.targetList().empty());
    EXPECT_EQ(context.geometry, (TimelineGeometry{1, 1, 0}));
    EXPECT_EQ(snappedMove(0.3, 0.5, 0, 1, context.geometry, threshold, context.targetList(), {}).guide, std::nullopt);
}

} // namespace
} // namespace pal::timeline
