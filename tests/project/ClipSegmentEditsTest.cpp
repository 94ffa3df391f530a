#include "project/ClipSegmentEdits.h"
#include "project/TimelineMapper.h"

#include "PieceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace pal::clip_segment_edits_test {
namespace {

using namespace fixtures;
// Named here so that a neighbour's own inf or nan in the same batch is not a second candidate.
using fixtures::inf;
using fixtures::nan;
using namespace clipedit;

const TrimRange trim010{0, 10};
const TrimRange trim0100{0, 100};

// What a piece looks like on the timeline; id number -1 means "a fresh id".
struct Shape {
    int n;
    double sourceStart;
    double sourceEnd;
    double timelineStart;
    double speed = 1;
};

void expectShapes(const Segments& actual, const std::vector<Shape>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    std::set<Uuid> ids;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "piece " << i);
        const auto& a = actual[i];
        const auto& e = expected[i];
        if (e.n >= 0) {
            EXPECT_EQ(a.id, idNumber(e.n));
        } else {
            EXPECT_FALSE(a.id.isNil());
            EXPECT_EQ(a.id.bytes[6] >> 4, 4) << "expected a fresh random id, not a fixture one";
        }
        ids.insert(a.id);
        EXPECT_NEAR(a.sourceStart, e.sourceStart, 1e-9);
        EXPECT_NEAR(a.sourceEnd, e.sourceEnd, 1e-9);
        ASSERT_TRUE(a.timelineStart.has_value());
        EXPECT_NEAR(*a.timelineStart, e.timelineStart, 1e-9);
        EXPECT_EQ(a.speed, e.speed);
    }
    EXPECT_EQ(ids.size(), actual.size()) << "ids must stay unique";
}

struct SplitCase {
    std::string name;
    Segments pieces;
    TrimRange trim;
    double at;
    std::optional<std::vector<Shape>> expected; // absent: refused
};

TEST(ClipSegmentEdits, Split)
{
    const std::vector<SplitCase> cases = {
        {"an empty list is first made whole", {}, trim010, 4, std::vector<Shape>{{-1, 0, 4, 0}, {-1, 4, 10, 4}}},
        {"in the second of two pieces", {piece(1, 0, 4, 0), piece(2, 6, 10, 4, 2)}, trim010, 5,
         std::vector<Shape>{{1, 0, 4, 0}, {-1, 6, 8, 4, 2}, {-1, 8, 10, 5, 2}}},
        {"exactly 0.15 s from either end is refused", {piece(1, 0, 0.3, 0)}, trim010, 0.15, {}},
        {"0.1 s from the start is refused", {piece(1, 0, 8, 0)}, trim010, 0.1, {}},
        {"0.1 s from the end is refused", {piece(1, 0, 8, 0)}, trim010, 7.9, {}},
        {"inside a gap nothing splits", {piece(1, 0, 2, 0), piece(2, 4, 6, 5)}, trim010, 3, {}},
        {"a time that is not a number splits nothing", {piece(1, 0, 8, 0)}, trim010, nan, {}},
        {"an infinite time splits nothing", {piece(1, 0, 8, 0)}, trim010, inf, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = split(c.pieces, c.trim, c.at);
        ASSERT_EQ(result.has_value(), c.expected.has_value());
        if (!result)
            continue;
        expectShapes(result->segments, *c.expected);
        const auto firstHalf = std::ranges::find(result->segments, result->firstHalfID, &ClipSegment::id);
        ASSERT_NE(firstHalf, result->segments.end());
        EXPECT_NEAR(firstHalf->sourceEnd, std::next(firstHalf)->sourceStart, 0);
    }
}

TEST(ClipSegmentEdits, SplitDividesLooksAndMotion)
{
    ClipSegment p = piece(1, 0, 10, 0);
    p.screenMotion3D = ScreenMotion3D{{0, 0, 0, 0.5, 1, 0, 0}, {40, 0, 0, 0.5, 2, 0.9, 0}}; // offsetX clamps to 0.5
    p.cropRegion = CropRegion{0.1, 0.1, 0.5, 0.5};
    p.linksStartToPrevious = true;
    const auto result = split({p}, trim010, 5);
    ASSERT_TRUE(result);
    const auto& [first, second] = std::pair{result->segments[0], result->segments[1]};
    const ScreenMotionPose middle{20, 0, 0, 0.5, 1.5, 0.25, 0};
    EXPECT_EQ(first.screenMotion3D, (ScreenMotion3D{p.screenMotion3D->startPose, middle}));
    EXPECT_EQ(second.screenMotion3D, (ScreenMotion3D{middle, p.screenMotion3D->endPose.clamped()}));
    EXPECT_EQ(first.cropRegion, p.cropRegion);
    EXPECT_EQ(second.cropRegion, p.cropRegion);
    EXPECT_EQ(first.linksStartToPrevious, true);
    EXPECT_FALSE(second.linksStartToPrevious);
}

struct ListCase {
    std::string name;
    std::function<Segments()> edit;
    std::vector<Shape> expected;
};

void runListCases(const std::vector<ListCase>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectShapes(c.edit(), c.expected);
    }
}

TEST(ClipSegmentEdits, Speed)
{
    const Segments three{piece(1, 0, 4, 0), piece(2, 4, 8, 4), piece(3, 10, 12, 9)};
    runListCases({
        {"speed 10 is stored as 4", [&] { return setSpeed(three, idNumber(2), trim0100, 10); },
         {{1, 0, 4, 0}, {2, 4, 8, 4, 4}, {3, 10, 12, 6}}},
        {"speed 0.1 is stored as 0.25", [&] { return setSpeed(three, idNumber(3), trim0100, 0.1); },
         {{1, 0, 4, 0}, {2, 4, 8, 4}, {3, 10, 12, 9, 0.25}}},
        {"a speed that is not a number is stored as 0.25", [&] { return setSpeed(three, idNumber(3), trim0100, nan); },
         {{1, 0, 4, 0}, {2, 4, 8, 4}, {3, 10, 12, 9, 0.25}}},
        {"1x to 2x on a 4 s piece moves later pieces 2 s earlier",
         [&] { return setSpeed(three, idNumber(1), trim0100, 2); }, {{1, 0, 4, 0, 2}, {2, 4, 8, 2}, {3, 10, 12, 7}}},
        {"a length change of 1e-6 s or less moves nothing",
         [&] { return setSpeed(three, idNumber(1), trim0100, 1.0000001); },
         {{1, 0, 4, 0, 1.0000001}, {2, 4, 8, 4}, {3, 10, 12, 9}}},
        {"a stored speed of 0 becomes 0.25 and later pieces follow its new end",
         [&] {
             Segments zero{piece(1, 0, 1, 0, 0), piece(2, 1, 2, 10000)};
             return setSpeed(zero, idNumber(1), trim0100, 0);
         },
         {{1, 0, 1, 0, 0.25}, {2, 1, 2, 4}}},
        {"an unknown id returns the list in timeline order",
         [&] { return setSpeed({three[2], three[0], three[1]}, idNumber(9), trim0100, 2); },
         {{1, 0, 4, 0}, {2, 4, 8, 4}, {3, 10, 12, 9}}},
        {"a range starting 0.1 s into a piece leaves that boundary unsplit and the piece at its speed",
         [&] { return applySpeed({piece(1, 0, 10, 0)}, trim0100, 0.1, 5, 2); }, {{-1, 0, 5, 0}, {-1, 5, 10, 5}}},
        {"a range inside a piece is split out and sped up; the rest ripples",
         [&] { return applySpeed({piece(1, 0, 10, 0)}, trim0100, 2, 6, 2); },
         {{-1, 0, 2, 0}, {-1, 2, 6, 2, 2}, {-1, 6, 10, 4}}},
        {"a range covering whole pieces within 0.001 s speeds each of them",
         [&] { return applySpeed(three, trim0100, 4.0005, 12.0005, 0.5); },
         {{1, 0, 4, 0}, {2, 4, 8, 4, 0.5}, {3, 10, 12, 13, 0.5}}},
    });
}

// The range speed edit as a sequence of single-piece speed edits, each on the result of the last.
Segments speedEachPieceInTurn(Segments list, const TrimRange& trim, double r0, double r1, double speed)
{
    list = normalizedSegments(std::move(list), trim);
    for (const double b : {r0, r1}) {
        const auto holder = std::ranges::find_if(list, [b](const ClipSegment& p) {
            return p.sourceStart + cutToleranceSeconds < b && b < p.sourceEnd - cutToleranceSeconds;
        });
        if (holder == list.end() || !holder->timelineStart)
            continue;
        const double t = *holder->timelineStart + (b - holder->sourceStart) / TimelineMapper::effectiveSpeed(holder->speed);
        if (auto done = split(list, trim, t))
            list = std::move(done->segments);
    }
    std::vector<Uuid> inside;
    for (const auto& p : list)
        if (p.sourceStart >= r0 - cutToleranceSeconds && p.sourceEnd <= r1 + cutToleranceSeconds)
            inside.push_back(p.id);
    for (const auto& id : inside)
        list = setSpeed(std::move(list), id, trim, speed);
    return list;
}

TEST(ClipSegmentEdits, ApplySpeedEqualsSpeedingEachPieceInTurn)
{
    std::mt19937_64 rng(1213);
    std::uniform_real_distribution<double> unit(0, 1);
    const double speeds[] = {0.1, 0.25, 0.5, 1, 2, 4, 7};
    for (int round = 0; round < 200; ++round) {
        Segments list;
        double source = 0;
        double timeline = 0;
        for (int n = 0; n < 1 + int(rng() % 40); ++n) {
            const double length = 0.2 + unit(rng) * 4;
            list.push_back(piece(n, source, source + length, timeline, speeds[rng() % 7]));
            timeline += TimelineMapper::timelineLength(list.back()) + (unit(rng) < 0.3 ? unit(rng) : 0);
            source += length + (unit(rng) < 0.3 ? unit(rng) : 0);
        }
        std::shuffle(list.begin(), list.end(), rng);
        const TrimRange trim{0, source};
        const double r0 = unit(rng) * source;
        const double r1 = r0 + unit(rng) * (source - r0);
        const double speed = speeds[rng() % 7];
        SCOPED_TRACE(::testing::Message() << "round " << round << ": " << r0 << "..." << r1 << " at " << speed);

        const Segments expected = speedEachPieceInTurn(list, trim, r0, r1, speed);
        const Segments actual = applySpeed(list, trim, r0, r1, speed);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            // Splits make fresh ids; the rest of each piece must agree.
            EXPECT_EQ(actual[i].sourceStart, expected[i].sourceStart);
            EXPECT_EQ(actual[i].sourceEnd, expected[i].sourceEnd);
            EXPECT_EQ(actual[i].speed, expected[i].speed);
            ASSERT_TRUE(actual[i].timelineStart && expected[i].timelineStart);
            // The ripples are added in another order, so the last bits may differ.
            EXPECT_NEAR(*actual[i].timelineStart, *expected[i].timelineStart, 1e-9);
        }
    }
}

TEST(ClipSegmentEdits, Trims)
{
    ClipSegment linked = piece(2, 6, 10, 5);
    linked.linksStartToPrevious = true;
    const Segments pair{piece(1, 0, 4, 0), linked};
    runListCases({
        {"a start trimmed past the end keeps 0.15 s of source",
         [&] { return trimStart(pair, idNumber(2), trim0100, 100); }, {{1, 0, 4, 0}, {2, 9.85, 10, 8.85}}},
        {"a start trimmed before the previous piece's end stops there",
         [&] { return trimStart(pair, idNumber(2), trim0100, 3); }, {{1, 0, 4, 0}, {2, 5, 10, 4}}},
        {"a start trimmed before source time 0 stops where the source would start at 0",
         [&] { return trimStart({piece(1, 2, 6, 3, 2)}, idNumber(1), trim0100, 0); }, {{1, 0, 6, 2, 2}}},
        {"a stored speed of 0 trims at the floor speed instead of dividing by zero",
         [&] { return trimStart({piece(1, 2, 6, 0, 0)}, idNumber(1), trim0100, 1); }, {{1, 2.0001, 6, 1, 0}}},
        {"an end trimmed into the next piece stops at its start",
         [&] { return trimEnd(pair, idNumber(1), trim0100, 8, 100); }, {{1, 0, 5, 0}, {2, 6, 10, 5}}},
        {"an end trimmed beyond the source limit stops at the limit",
         [&] { return trimEnd({piece(1, 0, 4, 0)}, idNumber(1), trim0100, 9, 5); }, {{1, 0, 5, 0}}},
        {"an end trimmed before the start keeps 0.15 s of source at speed 2",
         [&] { return trimEnd({piece(1, 0, 4, 0, 2)}, idNumber(1), trim0100, -3, 50); }, {{1, 0, 0.15, 0, 2}}},
        {"expanding goes as far as the neighbours and source time 0 allow",
         [&] {
             return expandToFullExtent({piece(1, 0, 2, 0), piece(2, 5, 6, 4), piece(3, 8, 9, 6)}, idNumber(2), trim0100,
                                        100);
         },
         {{1, 0, 2, 0}, {2, 3, 7, 2}, {3, 8, 9, 6}}},
        {"expanding the last piece stops at the source limit",
         [&] { return expandToFullExtent({piece(1, 3, 5, 1)}, idNumber(1), trim0100, 7); }, {{1, 2, 7, 0}}},
    });

    EXPECT_FALSE(trimStart(pair, idNumber(2), trim0100, 5.5)[1].linksStartToPrevious);
    EXPECT_FALSE(trimEnd(pair, idNumber(1), trim0100, 4.5, 100)[1].linksStartToPrevious);
    EXPECT_EQ(trimEnd(pair, idNumber(2), trim0100, 12, 100)[1].linksStartToPrevious, true); // its own end
}

TEST(ClipSegmentEdits, MoveCut)
{
    const Segments three{piece(1, 0, 4, 0), piece(2, 4, 8, 4), piece(3, 8, 10, 8)};
    runListCases({
        {"the later piece's end and every other piece stay",
         [&] { return moveCut(three, idNumber(1), idNumber(2), trim0100, 6, 100); },
         {{1, 0, 6, 0}, {2, 6, 8, 6}, {3, 8, 10, 8}}},
        {"each side keeps 0.15 s of source",
         [&] { return moveCut(three, idNumber(1), idNumber(2), trim0100, 50, 100); },
         {{1, 0, 7.85, 0}, {2, 7.85, 8, 7.85}, {3, 8, 10, 8}}},
        {"the earlier piece stays within the source limit",
         [&] { return moveCut(three, idNumber(1), idNumber(2), trim0100, 50, 5); },
         {{1, 0, 5, 0}, {2, 5, 8, 5}, {3, 8, 10, 8}}},
        {"the later piece cannot start before its source time 0",
         [&] { return moveCut({piece(1, 5, 9, 0), piece(2, 1, 3, 4)}, idNumber(1), idNumber(2), trim0100, 1, 100); },
         {{1, 5, 8, 0}, {2, 0, 3, 3}}},
        {"crossing bounds change nothing",
         [&] { return moveCut({piece(1, 0, 0.1, 0), piece(2, 0.1, 0.2, 0.1)}, idNumber(1), idNumber(2), trim0100, 0.12, 100); },
         {{1, 0, 0.1, 0}, {2, 0.1, 0.2, 0.1}}},
        {"pieces that are not neighbours change nothing",
         [&] { return moveCut(three, idNumber(1), idNumber(3), trim0100, 6, 100); },
         {{1, 0, 4, 0}, {2, 4, 8, 4}, {3, 8, 10, 8}}},
    });
}

TEST(ClipSegmentEdits, MoveSegment)
{
    // Occupied 0-2, 5-8 and 9-10; piece 2 (2 s long) is the one that moves.
    const Segments board{piece(1, 0, 2, 0), piece(2, 20, 22, 12), piece(3, 5, 8, 5), piece(4, 9, 10, 9)};
    auto moved = [&](double proposed, double limit, double snap) {
        return moveSegment(board, idNumber(2), trim0100, proposed, limit, snap);
    };
    auto withPieceTwoAt = [](double start) {
        return std::vector<Shape>{{1, 0, 2, 0}, {2, 20, 22, start}, {3, 5, 8, 5}, {4, 9, 10, 9}};
    };
    auto sortedWithPieceTwoAt = [](double start) {
        std::vector<Shape> shapes{{1, 0, 2, 0}, {3, 5, 8, 5}, {4, 9, 10, 9}, {2, 20, 22, start}};
        std::ranges::stable_sort(shapes, {}, &Shape::timelineStart);
        return shapes;
    };
    runListCases({
        {"a gap shorter than the piece is skipped for the nearest one that fits", [&] { return moved(8.2, 20, 0); },
         sortedWithPieceTwoAt(10)},
        {"within a gap that fits it lands where dropped", [&] { return moved(2.5, 20, 0); }, sortedWithPieceTwoAt(2.5)},
        {"a drop within the snap tolerance of a gap edge lands on the edge", [&] { return moved(2.05, 20, 0.1); },
         sortedWithPieceTwoAt(2)},
        {"the far edge of a gap snaps too", [&] { return moved(2.95, 20, 0.1); }, sortedWithPieceTwoAt(3)},
        {"after the last piece the start stops at the limit minus its length", [&] { return moved(30, 20, 0); },
         sortedWithPieceTwoAt(18)},
        {"no gap fits: nothing moves",
         [&] { return moveSegment({piece(1, 0, 9.5, 0), piece(2, 20, 22, 12)}, idNumber(2), trim0100, 3, 11, 0); },
         {{1, 0, 9.5, 0}, {2, 20, 22, 12}}},
        {"a proposed start that is not a number moves nothing", [&] { return moved(nan, 20, 0); }, withPieceTwoAt(12)},
        {"an infinite limit moves nothing", [&] { return moved(3, inf, 0); }, withPieceTwoAt(12)},
        {"a piece of length 0 does not move",
         [&] { return moveSegment({piece(1, 0, 2, 0), piece(2, 4, 4, 6)}, idNumber(2), trim0100, 3, 20, 0); },
         {{1, 0, 2, 0}, {2, 4, 4, 6}}},
        {"a gap 0.0005 s short still takes the piece",
         [&] { return moveSegment({piece(1, 0, 2, 0), piece(2, 0, 2, 9), piece(3, 0, 2, 3.9995)}, idNumber(2), trim0100, 1, 20, 0); },
         {{1, 0, 2, 0}, {2, 0, 2, 2}, {3, 0, 2, 3.9995}}},
    });

    ClipSegment follower = piece(3, 5, 8, 4);
    follower.linksStartToPrevious = true;
    ClipSegment mover = piece(2, 20, 22, 12);
    mover.linksStartToPrevious = true;
    const auto result = moveSegment({piece(1, 0, 2, 0), mover, follower}, idNumber(2), trim0100, 2, 20, 0);
    expectShapes(result, {{1, 0, 2, 0}, {2, 20, 22, 2}, {3, 5, 8, 4}});
    EXPECT_FALSE(result[1].linksStartToPrevious);
    EXPECT_FALSE(result[2].linksStartToPrevious);
}

TEST(ClipSegmentEdits, RemoveSegment)
{
    runListCases({
        {"the only piece stays", [] { return removeSegment({piece(1, 0, 4, 0)}, idNumber(1), trim0100); }, {{1, 0, 4, 0}}},
        {"a middle piece leaves a gap",
         [] { return removeSegment({piece(1, 0, 4, 0), piece(2, 4, 8, 4), piece(3, 8, 9, 8)}, idNumber(2), trim0100); },
         {{1, 0, 4, 0}, {3, 8, 9, 8}}},
    });
    // A track never loses its last piece, also when every piece carries the id.
    const Segments twins{piece(1, 0, 4, 0), piece(1, 4, 8, 4)};
    EXPECT_EQ(removeSegment(twins, idNumber(1), trim0100), twins);
}

struct CutCase {
    std::string name;
    std::function<void(ClipSegment&)> changeSecond;
    double secondSourceStart;
    double secondTimelineStart;
    std::optional<CutRemovalIssue> issue;
};

TEST(ClipSegmentEdits, CutRemoval)
{
    const auto none = [](ClipSegment&) {};
    const std::vector<CutCase> cases = {
        {"continuous pieces with equal settings", none, 4, 4, {}},
        {"a source gap", none, 5, 4, CutRemovalIssue::sourceGap},
        {"not touching on the timeline", none, 4, 4.5, CutRemovalIssue::notAdjacent},
        {"within the cut tolerance", none, 4.0009, 4.0009, {}},
        {"another speed", [](ClipSegment& p) { p.speed = 2; }, 4, 4, CutRemovalIssue::incompatibleSettings},
        {"hidesCursor false against absent", [](ClipSegment& p) { p.hidesCursor = false; }, 4, 4, {}},
        {"cameraStyleIsAutomatic false against absent", [](ClipSegment& p) { p.cameraStyleIsAutomatic = false; }, 4, 4, {}},
        {"keySoundIsMuted false against absent", [](ClipSegment& p) { p.keySoundIsMuted = false; }, 4, 4,
         CutRemovalIssue::incompatibleSettings},
        {"a volume on one side only", [](ClipSegment& p) { p.microphoneVolume = 1; }, 4, 4,
         CutRemovalIssue::incompatibleSettings},
        {"a crop on one side only", [](ClipSegment& p) { p.cropRegion = CropRegion::fullFrame(); }, 4, 4,
         CutRemovalIssue::incompatibleSettings},
        {"a motion on one side only",
         [](ClipSegment& p) { p.screenMotion3D = ScreenMotion3D{}; }, 4, 4, CutRemovalIssue::incompatibleSettings},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipSegment second = piece(2, c.secondSourceStart, 8, c.secondTimelineStart);
        c.changeSecond(second);
        const Segments stored{second, piece(1, 0, 4, 0)}; // stored out of order on purpose
        EXPECT_EQ(cutRemovalIssue(stored, idNumber(1), CutSide::after), c.issue);
        EXPECT_EQ(cutRemovalIssue(stored, idNumber(2), CutSide::before), c.issue);

        Segments list = stored;
        const auto joined = removeCut(list, idNumber(2), CutSide::before);
        ASSERT_EQ(joined.has_value(), !c.issue.has_value());
        if (!joined) {
            EXPECT_EQ(list, stored);
            continue;
        }
        EXPECT_EQ(*joined, idNumber(1));
        expectShapes(list, {{1, 0, 8, 0}});
    }

    const Segments two{piece(1, 0, 4, 0), piece(2, 4, 8, 4)};
    EXPECT_EQ(cutRemovalIssue(two, idNumber(1), CutSide::before), CutRemovalIssue::noNeighbour);
    EXPECT_EQ(cutRemovalIssue(two, idNumber(2), CutSide::after), CutRemovalIssue::noNeighbour);
    EXPECT_EQ(cutRemovalIssue(two, idNumber(7), CutSide::after), CutRemovalIssue::noNeighbour);
}

TEST(ClipSegmentEdits, RemovingACutJoinsMotions)
{
    ClipSegment first = piece(1, 0, 4, 0);
    ClipSegment second = piece(2, 4, 8, 4);
    first.screenMotion3D = ScreenMotion3D{{0, 0, 0, 0.5, 1, 0, 0}, {10, 0, 0, 0.5, 1, 0, 0}};
    second.screenMotion3D = ScreenMotion3D{{10.00005, 0, 0, 0.5, 1, 0, 0}, {20, 0, 0, 0.5, 3, 0, 0}};
    Segments list{first, second};
    ASSERT_TRUE(removeCut(list, idNumber(1), CutSide::after));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].screenMotion3D, (ScreenMotion3D{first.screenMotion3D->startPose, {20, 0, 0, 0.5, 2, 0, 0}}));
}

TEST(ClipSegmentEdits, OrdersAndLinks)
{
    // Equal timeline starts: timeline order breaks the tie by source, timeline-start order keeps the list's.
    const Segments list{piece(1, 5, 6, 2), piece(2, 1, 2, 2), piece(3, 0, 1, std::nullopt), piece(4, 9, 9.5, nan)};
    auto numbers = [](const Segments& s) {
        std::vector<int> out;
        for (const auto& p : s)
            out.push_back(numberOf(p.id));
        return out;
    };
    EXPECT_EQ(numbers(sortedByTimeline(list)), (std::vector{3, 2, 1, 4}));
    Segments byStart = list;
    sortByTimelineStart(byStart);
    EXPECT_EQ(numbers(byStart), (std::vector{3, 1, 2, 4}));

    // Long lists with many ties come out exactly as a plain stable sort puts them.
    std::mt19937 rng(5);
    Segments many;
    for (int i = 0; i < 250; ++i)
        many.push_back(piece(i, double(rng() % 4), 9, rng() % 5 == 0 ? std::optional<double>() : double(rng() % 6)));
    Segments expected = many;
    std::stable_sort(expected.begin(), expected.end(), [](const ClipSegment& a, const ClipSegment& b) {
        return std::pair{a.timelineStart.value_or(0), a.sourceStart} < std::pair{b.timelineStart.value_or(0), b.sourceStart};
    });
    EXPECT_EQ(numbers(sortedByTimeline(many)), numbers(expected));
    Segments byStartOnly = many;
    sortByTimelineStart(byStartOnly);
    Segments reference = many;
    std::stable_sort(reference.begin(), reference.end(), [](const ClipSegment& a, const ClipSegment& b) {
        return a.timelineStart.value_or(0) < b.timelineStart.value_or(0);
    });
    EXPECT_EQ(numbers(byStartOnly), numbers(reference));

    Segments linked{piece(1, 0, 1, 5), piece(2, 0, 1, 0), piece(3, 0, 1, 6)};
    for (auto& p : linked)
        p.linksStartToPrevious = true;
    clearLinks(linked, idNumber(1));
    EXPECT_EQ(numbers(linked), (std::vector{1, 2, 3}));
    EXPECT_FALSE(linked[0].linksStartToPrevious);
    EXPECT_EQ(linked[1].linksStartToPrevious, true);
    EXPECT_FALSE(linked[2].linksStartToPrevious);
}

TEST(ClipSegmentEdits, NormalizedSegments)
{
    const auto fresh = normalizedSegments({}, TrimRange{7, 3});
    expectShapes(fresh, {{-1, 7, 3, 0}}); // in the order passed, not swapped
    EXPECT_TRUE(normalizedSegments({}, TrimRange{0, inf}).empty());

    const Segments placed{piece(2, 4, 6, 1), piece(1, 0, 2, 5)};
    EXPECT_EQ(normalizedSegments(placed, trim010), placed);
    expectShapes(normalizedSegments({piece(2, 4, 12, 1), piece(1, -1, 2, std::nullopt)}, trim010),
                 {{1, 0, 2, 0}, {2, 4, 10, 4}});
}

// Cut removal works on the list as stored, so only it may return a piece without timelineStart.
bool finiteEverywhere(const Segments& segments, bool normalized)
{
    return std::ranges::all_of(segments, [normalized](const ClipSegment& p) {
        return std::isfinite(p.sourceStart) && std::isfinite(p.sourceEnd) && std::isfinite(p.speed)
               && (p.timelineStart ? std::isfinite(*p.timelineStart) : !normalized);
    });
}

TEST(ClipSegmentEdits, NoEditEverReturnsANonFiniteNumber)
{
    const double speeds[] = {1, 0, -1, nan, inf, -inf, 1e-300, 1e300};
    const double times[] = {3, 0, -1, nan, inf, -inf, 1e300, -1e300};
    const TrimRange trims[] = {{0, 10}, {nan, 10}, {0, inf}, {inf, -inf}, {10, 0}};
    for (const double speed : speeds) {
        for (const double t : times) {
            for (const auto& trim : trims) {
                SCOPED_TRACE(::testing::Message() << "speed " << speed << " time " << t << " trim " << trim.start << "-"
                                                << trim.end);
                const Segments list{piece(1, 0, 3, 0, speed), piece(2, 3, 6, 3, 2), piece(3, 7, 9, 6.5, speed),
                                    piece(4, 9, 10, std::nullopt, speed)};
                std::vector<std::pair<const char*, Segments>> results = {
                    {"normalizedSegments", normalizedSegments(list, trim)},
                    {"setSpeed", setSpeed(list, idNumber(2), trim, speed)},
                    {"setSpeed of a bad piece", setSpeed(list, idNumber(1), trim, t)},
                    {"applySpeed", applySpeed(list, trim, t, 8, speed)},
                    {"applySpeed to", applySpeed(list, trim, 1, t, speed)},
                    {"trimStart", trimStart(list, idNumber(3), trim, t)},
                    {"trimEnd", trimEnd(list, idNumber(1), trim, t, 50)},
                    {"trimEnd limit", trimEnd(list, idNumber(3), trim, 20, t)},
                    {"expandToFullExtent", expandToFullExtent(list, idNumber(3), trim, t)},
                    {"expandToFullExtent finite limit", expandToFullExtent(list, idNumber(1), trim, 40)},
                    {"expandToFullExtent of the last piece", expandToFullExtent(list, idNumber(4), trim, t)},
                    {"trimEnd of the last piece", trimEnd(list, idNumber(4), trim, t, t)},
                    {"moveCut", moveCut(list, idNumber(1), idNumber(2), trim, t, 50)},
                    {"moveCut limit", moveCut(list, idNumber(2), idNumber(3), trim, 5, t)},
                    {"moveSegment", moveSegment(list, idNumber(3), trim, t, 30, 0.1)},
                    {"moveSegment limit", moveSegment(list, idNumber(1), trim, 12, t, t)},
                    {"removeSegment", removeSegment(list, idNumber(2), trim)},
                };
                if (auto s = split(list, trim, t))
                    results.emplace_back("split", std::move(s->segments));
                for (const auto& [name, result] : results)
                    EXPECT_TRUE(finiteEverywhere(result, true)) << name;
                // Cut removal leaves a list it cannot join as it was, and joins only finite pieces.
                Segments joined = list;
                joined[1].speed = speed;
                const Segments before = joined;
                if (removeCut(joined, idNumber(1), CutSide::after)) {
                    EXPECT_TRUE(finiteEverywhere(joined, false)) << "removeCut";
                } else {
                    ASSERT_EQ(joined.size(), before.size());
                    for (std::size_t i = 0; i < joined.size(); ++i)
                        EXPECT_EQ(joined[i].id, before[i].id);
                }
            }
        }
    }
}

} // namespace
} // namespace pal::clip_segment_edits_test
