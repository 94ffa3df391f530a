#include "editor/timeline/model/SmartGuides.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal::timeline::snapping_test {
namespace {

using Targets = std::vector<TimelineSmartGuideTarget>;
using fixtures::idNumber;

SnapOwner piece(int n)
{
    return SnapOwner::piece(TimelinePieceMenu::Kind::clipPiece, idNumber(n));
}
const SnapOwner A = piece(1);
const SnapOwner B = piece(2);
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
         {{A, 14}, {SnapOwner::playhead(), 35}},
         {25, 35, 35.0}},
        {"equal distances: the start's target", {{A, 24}, {B, 26}}, {24, 34, 24.0}},
        {"equal distances at one edge: the earlier target", {{A, 17}, {B, 23}}, {17, 27, 17.0}},
        {"exactly 7 points snaps", {{A, 13}}, {13, 23, 13.0}},
        {"7.01 points does not", {{A, 12.99}}, {20, 30, std::nullopt}},
        {"a snap pushing the start out of bounds is skipped for the next best",
         {{A, 35.5}, {B, 14}},
         {14, 24, 14.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(snappedMove(20, 30, 0, 25, pointPerSecond, threshold, c.targets, {}), c.expected);
    }
}

TEST(SnappedMoveTest, OwnTargetsAreSkippedAndEveryTargetCountsWithoutExclusions)
{
    const Targets targets{{piece(7), 18}, {piece(8), 24.5}};
    const std::vector<SnapOwner> self{piece(7)};
    EXPECT_EQ(snappedMove(20, 30, 0, 100, pointPerSecond, threshold, targets, self).guide, 24.5);
    EXPECT_EQ(snappedMove(20, 30, 0, 100, pointPerSecond, threshold, targets, {}).guide, 18.0);
}

TEST(SnappedMoveTest, DegenerateInputs)
{
    const Targets targets{{A, 900}, {B, 3}};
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
    const Targets targets{{A, 11}, {B, 16}, {piece(3), 9.5}};
    EXPECT_EQ(snappedEdge(10, 0, 100, pointPerSecond, threshold, targets, {}), (SnappedEdge{9.5, 9.5}));
    EXPECT_EQ(snappedEdge(10, 10, 100, pointPerSecond, threshold, targets, {}), (SnappedEdge{11, 11.0}));
    EXPECT_EQ(snappedEdge(50, 0, 100, pointPerSecond, threshold, targets, {}), (SnappedEdge{50, std::nullopt}));
    EXPECT_EQ(snappedEdge(-4, 0, 100, pointPerSecond, threshold, {}, {}), (SnappedEdge{0, std::nullopt}));
    const std::vector<SnapOwner> excluded{piece(3)};
    EXPECT_EQ(snappedEdge(10, 0, 100, pointPerSecond, threshold, targets, excluded).guide, 11.0);
}

TEST(SmartGuideOwnersTest, OwnerIdsNameTheirBlocks)
{
    const Uuid id = *Uuid::fromString("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    const Uuid track = *Uuid::fromString("11111111-2222-3333-4444-555555555555");
    using Lane = TimelinePieceMenu::Kind;
    struct Case {
        SnapOwner owner;
        const char* text;
    };
    for (const Case c : {Case{SnapOwner::timelineStart(), "timeline:start"},
                         {SnapOwner::timelineEnd(), "timeline:end"},
                         {SnapOwner::playhead(), "playhead"},
                         {SnapOwner::piece(Lane::clipPiece, id), "clip:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                         {SnapOwner::piece(Lane::cameraPiece, id), "camera:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                         {SnapOwner::piece(Lane::keySoundPiece, id), "key-sound:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                         {SnapOwner::implicitPiece(Lane::clipPiece, 2), "clip:implicit:2"},
                         {SnapOwner::implicitPiece(Lane::keySoundPiece, 10), "key-sound:implicit:10"},
                         {SnapOwner::audioClip(track, id),
                          "audio:11111111-2222-3333-4444-555555555555:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                         {SnapOwner::overlay(id), "overlay:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"},
                         {SnapOwner::zoom(id), "zoom:0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.owner.text(), c.text);
    }
    // Owners are equal exactly when their ids read the same.
    EXPECT_EQ(SnapOwner::piece(Lane::audioClip, id), SnapOwner::piece(Lane::clipPiece, id));
    EXPECT_NE(SnapOwner::piece(Lane::cameraPiece, id), SnapOwner::piece(Lane::clipPiece, id));
    EXPECT_NE(SnapOwner::overlay(id), SnapOwner::zoom(id));
    EXPECT_NE(SnapOwner::audioClip(track, id), SnapOwner::audioClip(id, track));
}

TEST(SmartGuideContextTest, TheDefaultContextNeverSnaps)
{
    const TimelineSmartGuideContext context;
    EXPECT_TRUE(context.targetList().empty());
    EXPECT_EQ(context.geometry, (TimelineGeometry{1, 1, 0}));
    EXPECT_EQ(snappedMove(0.3, 0.5, 0, 1, context.geometry, threshold, context.targetList(), {}).guide, std::nullopt);
}

} // namespace
} // namespace pal::timeline::snapping_test
