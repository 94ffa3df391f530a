#include "features/overlays/TypingSpeedUp.h"

#include "project/ClipSegmentEdits.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

namespace pal {
namespace {

using Intervals = std::vector<TimelineInterval>;

ClipSegment piece(double sourceStart, double sourceEnd, double timelineStart, double speed = 1)
{
    ClipSegment p;
    p.id = Uuid::random();
    p.sourceStart = sourceStart;
    p.sourceEnd = sourceEnd;
    p.timelineStart = timelineStart;
    p.speed = speed;
    return p;
}

TypingSuggestion suggestion(double start, double end, bool dismissed = false)
{
    return {Uuid::random(), start, end, dismissed};
}

void expectIntervals(const Intervals& actual, const Intervals& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(actual[i].lower, expected[i].lower, 1e-9) << i;
        EXPECT_NEAR(actual[i].upper, expected[i].upper, 1e-9) << i;
    }
}

TEST(TypingSuggestionTimeline, IntervalsFollowCutsAndSpeed)
{
    struct Case {
        const char* what;
        std::vector<ClipSegment> pieces;
        TypingSuggestion typing;
        Intervals expected;
    };
    const Case cases[] = {
        {"one piece", {piece(0, 30, 0)}, suggestion(10, 14), {{10, 14}}},
        {"one piece at speed 2", {piece(0, 30, 0, 2)}, suggestion(10, 14), {{5, 7}}},
        // Source 12...13 cut away, the pieces moved together: one stretch on the timeline.
        {"across a closed cut", {piece(0, 12, 0), piece(13, 30, 12)}, suggestion(10, 14), {{10, 13}}},
        {"across a cut with a gap", {piece(0, 12, 0), piece(13, 30, 15)}, suggestion(10, 14), {{10, 12}, {15, 16}}},
        {"entirely cut away", {piece(0, 9, 0), piece(15, 30, 9)}, suggestion(10, 14), {}},
        {"overlap of 0.0005 s", {piece(0, 10.0005, 0), piece(20, 30, 12)}, suggestion(10, 14), {}},
        {"overlap of 0.002 s", {piece(0, 10.002, 0)}, suggestion(10, 14), {{10, 10.002}}},
        {"not a number", {piece(0, 30, 0)}, suggestion(std::numeric_limits<double>::quiet_NaN(), 14), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TimelineMapper mapper(c.pieces, 0, 30);
        expectIntervals(timelineRanges(c.typing, mapper), c.expected);
    }
}

TEST(TypingSuggestionTimeline, GapRunsHoldNoSuggestion)
{
    const TimelineMapper::Run gap{std::nullopt, 12, 12, 1, true, 12, 15};
    EXPECT_FALSE(timelineRange(suggestion(10, 14), gap));
}

class TypingSpeedUpFixture : public ::testing::Test {
protected:
    std::vector<ClipSegment> pieces{piece(0, 30, 0)};

    // Pieces as placed, without the ids that splits make up.
    static std::vector<std::array<double, 4>> shapes(const std::vector<ClipSegment>& list)
    {
        std::vector<std::array<double, 4>> result;
        for (const auto& p : list)
            result.push_back({p.sourceStart, p.sourceEnd, p.timelineStart.value_or(-1), p.speed});
        return result;
    }

    static double timelineDuration(const std::vector<ClipSegment>& list)
    {
        return TimelineMapper(list, 0, 30).timelineDuration();
    }
};

TEST_F(TypingSpeedUpFixture, FactorIsKeptWithinOneToFour)
{
    const std::vector<TypingSuggestion> one{suggestion(10, 14)};
    for (const double factor : {0.5, 1.0, 1.0000005, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(applySpeedUp(one, pieces, factor, 0, 30), pieces) << factor;

    const auto sped = applySpeedUp(one, pieces, 6, 0, 30);
    ASSERT_EQ(sped.size(), 3u);
    EXPECT_EQ(sped[1].sourceStart, 10);
    EXPECT_EQ(sped[1].sourceEnd, 14);
    EXPECT_EQ(sped[1].speed, 4);
    EXPECT_EQ(sped[0].speed, 1);
    EXPECT_EQ(sped[2].speed, 1);
    EXPECT_NEAR(timelineDuration(sped), 27, 1e-9);
    expectIntervals(timelineRanges(one[0], TimelineMapper(sped, 0, 30)), {{10, 11}});
}

TEST_F(TypingSpeedUpFixture, DismissedAndEmptySuggestionsAreIgnored)
{
    const std::vector<TypingSuggestion> ignored{suggestion(10, 14, true), suggestion(5, 5), suggestion(8, 6)};
    EXPECT_EQ(applySpeedUp(ignored, pieces, 2, 0, 30), pieces);
    std::vector<TypingSuggestion> mixed = ignored;
    mixed.push_back(suggestion(20, 24));
    EXPECT_NEAR(timelineDuration(applySpeedUp(mixed, pieces, 2, 0, 30)), 28, 1e-9);
}

TEST_F(TypingSpeedUpFixture, OverlappingSuggestionsApplyInOrderOfStart)
{
    const TypingSuggestion early = suggestion(10, 16), late = suggestion(12, 20);
    const TrimRange trim{0, 30};
    const auto expected = clipedit::applySpeed(clipedit::applySpeed(pieces, trim, 10, 16, 3), trim, 12, 20, 3);
    const std::vector<TypingSuggestion> backwards{late, early};
    EXPECT_EQ(shapes(applySpeedUp(backwards, pieces, 3, 0, 30)), shapes(expected));
    // The second works on pieces split by the first: source 10...20 all ends up at speed 3.
    EXPECT_NEAR(timelineDuration(expected), 10 + 10.0 / 3 + 10, 1e-9);
}

} // namespace
} // namespace pal
