#include "project/TimelineMapper.h"
#include "PieceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace pal::timeline_mapper_test {
namespace {

using TimelineRun = TimelineMapper::Run;
using namespace fixtures;
// Named here so that a neighbour's own inf or nan in the same batch is not a second candidate.
using fixtures::inf;
using fixtures::nan;

// One lookup and the answer it must give (absent where the optional is empty).
enum class Lookup { sourceAt, clampedSourceAt, timelineOf, nearestOf, runAt, runForSource };
struct Expect {
    Lookup lookup;
    double argument;
    std::optional<double> answer;
};

std::optional<double> ask(const TimelineMapper& m, Lookup lookup, double x)
{
    auto asDouble = [](std::optional<std::size_t> i) { return i ? std::optional<double>(double(*i)) : std::nullopt; };
    switch (lookup) {
    case Lookup::sourceAt: return m.sourceTime(x);
    case Lookup::clampedSourceAt: return m.clampedSourceTime(x);
    case Lookup::timelineOf: return m.timelineTime(x);
    case Lookup::nearestOf: return m.nearestTimelineTime(x);
    case Lookup::runAt: return asDouble(m.runIndexAtTimeline(x));
    case Lookup::runForSource: return asDouble(m.runIndexForSource(x));
    }
    return std::nullopt;
}

struct MapperCase {
    std::string name;
    std::vector<ClipSegment> pieces;
    double rangeStart;
    double rangeEnd;
    std::optional<std::vector<TimelineRun>> runs; // checked when given
    std::optional<bool> disjoint;
    std::vector<Expect> expects;
};

TEST(TimelineMapper, EdgeCases)
{
    using enum Lookup;
    const std::vector<MapperCase> cases = {
        {"empty list maps the whole range", {}, 2, 10, std::vector{TimelineRun{std::nullopt, 2, 10, 1, false, 0, 8}}, {},
         {{sourceAt, -1, 2}, {sourceAt, 3, 5}, {sourceAt, 100, 10}, {timelineOf, 11, {}}, {nearestOf, 11, 8},
          {timelineOf, 10, 8}, {timelineOf, 10 + 5e-7, 8}}},
        {"reversed range acts like 2 to 10", {}, 10, 2, std::vector{TimelineRun{std::nullopt, 2, 10, 1, false, 0, 8}}, {},
         {{sourceAt, 3, 5}, {nearestOf, 11, 8}}},
        {"zero-length range maps nothing", {piece(1, 0, 4, 0)}, 5, 5, std::vector<TimelineRun>{}, {},
         {{sourceAt, 1, {}}, {clampedSourceAt, 1, 0}, {nearestOf, 3, 0}, {runAt, 0, {}}, {timelineOf, 2, {}}}},
        {"gap opens the timeline", {piece(1, 4, 6, 3, 2)}, 0, 10,
         std::vector{gapRun(0, 0, 3), contentRun(1, 4, 6, 2, 3, 4)}, {},
         {{sourceAt, 1, {}}, {clampedSourceAt, 1, 4}, {sourceAt, 3.5, 5}, {timelineOf, 5, 3.5}}},
        {"touching runs: the later one owns the shared instant",
         {piece(1, 0, 4, 0), piece(2, 10, 12, 4)}, 0, 20, {}, {},
         {{runAt, 4, 1}, {runAt, 4 - 1e-9, 0}, {runAt, -3, 0}, {runAt, 99, 1}}},
        {"a cut-out source instant goes to the earlier of two equally near edges",
         {piece(1, 0, 4, 0), piece(2, 6, 8, 4)}, 0, 10, {}, true,
         {{runForSource, 4, 0}, {timelineOf, 4, 4}, {runForSource, 5, {}}, {timelineOf, 5, {}}, {nearestOf, 5, 4},
          {nearestOf, 5.5, 4}, {nearestOf, 9, 6}, {nearestOf, -1, 0}}},
        {"half-open source ranges: a shared boundary belongs to the later piece",
         {piece(1, 0, 4, 0), piece(2, 4, 8, 4)}, 0, 10, {}, true, {{runForSource, 4, 1}, {runForSource, 8, 1}}},
        {"the same source placed twice maps into its first placement",
         {piece(1, 0, 4, 0), piece(2, 0, 4, 4)}, 0, 10, {}, false,
         {{runForSource, 2, 0}, {timelineOf, 2, 2}, {runForSource, 4, 1}, {timelineOf, 4, 8}}},
        {"an overlapping piece is pushed back keeping its length",
         {piece(1, 0, 3, 0), piece(2, 5, 7, 2)}, 0, 10, std::vector{contentRun(1, 0, 3, 1, 0, 3), contentRun(2, 5, 7, 1, 3, 5)},
         {}, {}},
        {"speed 0 plays at the floor", {piece(1, 0, 1, 0, 0)}, 0, 10, std::vector{contentRun(1, 0, 1, 0.0001, 0, 10000)},
         {}, {{sourceAt, 5000, 0.5}}},
        {"an empty piece makes no run and no gap",
         {piece(1, 0, 2, 0), piece(2, 3, 3, 5), piece(3, 4, 6, 2)}, 0, 10,
         std::vector{contentRun(1, 0, 2, 1, 0, 2), contentRun(3, 4, 6, 1, 2, 4)}, {}, {}},
        {"a start within 1e-6 of the previous end leaves a hole, not a gap",
         {piece(1, 0, 1, 0), piece(2, 1, 2, 1 + 5e-7)}, 0, 10,
         std::vector{contentRun(1, 0, 1, 1, 0, 1), contentRun(2, 1, 2, 1, 1 + 5e-7, 2 + 5e-7)}, {}, {{runAt, 1 + 2e-7, 1}}},
        {"a piece without timelineStart lays everything out by source, clamped to the range",
         {piece(2, 4, 12, 99), piece(1, -1, 2, std::nullopt)}, 0, 10,
         std::vector{contentRun(1, 0, 2, 1, 0, 2), gapRun(2, 2, 4), contentRun(2, 4, 10, 1, 4, 10)}, {},
         {{clampedSourceAt, 3, 2}}},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineMapper m(c.pieces, c.rangeStart, c.rangeEnd);
        if (c.runs) {
            EXPECT_EQ(m.runs(), *c.runs);
            EXPECT_EQ(m.timelineDuration(), c.runs->empty() ? 0.0 : c.runs->back().timelineEnd);
            EXPECT_EQ(m.sourceExtent().has_value(), !c.runs->empty());
        }
        if (c.disjoint) {
            EXPECT_EQ(m.sourceIntervalsAreDisjoint(), *c.disjoint);
        }
        for (const auto& e : c.expects)
            EXPECT_EQ(ask(m, e.lookup, e.argument), e.answer) << "lookup " << int(e.lookup) << " at " << e.argument;
    }
}

TEST(TimelineMapper, ReversedRangeBuildsTheSameMapper)
{
    const std::vector pieces{piece(1, 3, 5, std::nullopt), piece(2, 6, 9, std::nullopt, 2)};
    EXPECT_EQ(TimelineMapper(pieces, 10, 2), TimelineMapper(pieces, 2, 10));
}

// Straight from the definitions, for comparison with the indexed lookups.
std::optional<std::size_t> linearRunForSource(const TimelineMapper& m, double s)
{
    const auto& runs = m.runs();
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (!runs[i].isGap && runs[i].sourceStart <= s && s < runs[i].sourceEnd)
            return i;
    for (std::size_t i = runs.size(); i-- > 0;)
        if (!runs[i].isGap && std::abs(s - runs[i].sourceEnd) < 1e-6)
            return i;
    return std::nullopt;
}

double linearNearest(const TimelineMapper& m, double s)
{
    if (const auto t = m.timelineTime(s))
        return *t;
    std::optional<std::pair<double, double>> best;
    for (const auto& run : m.contentRuns()) {
        for (auto [edge, time] : {std::pair{run.sourceStart, run.timelineStart}, std::pair{run.sourceEnd, run.timelineEnd}}) {
            const double d = std::abs(s - edge);
            if (!best || d < best->first)
                best = {d, time};
        }
    }
    return best ? best->second : 0;
}

std::optional<std::size_t> linearRunAtTimeline(const TimelineMapper& m, double t)
{
    const auto& runs = m.runs();
    if (runs.empty())
        return std::nullopt;
    const double tc = std::min(std::max(t, 0.0), m.timelineDuration());
    for (std::size_t i = 0; i < runs.size(); ++i)
        if (runs[i].timelineEnd > tc)
            return i;
    return runs.size() - 1;
}

// Disjoint source stretches, some source left out, shuffled onto the timeline with gaps, touching
// cuts and occasional overlaps.
std::vector<ClipSegment> randomDisjointPieces(std::mt19937_64& rng, int count)
{
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<ClipSegment> pieces;
    double source = unit(rng) * 3;
    for (int i = 0; i < count; ++i) {
        const double length = 0.01 + unit(rng) * 5;
        if (unit(rng) < 0.7) {
            const double speeds[] = {0.25, 0.5, 1, 1, 1.5, 2, 4};
            pieces.push_back(piece(i, source, source + length, 0, speeds[rng() % 7]));
        }
        source += length;
        if (unit(rng) < 0.3)
            source += unit(rng) * 2; // a stretch no piece covers
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    double cursor = 0;
    for (auto& p : pieces) {
        const double roll = unit(rng);
        if (roll < 0.4)
            p.timelineStart = cursor; // touching
        else if (roll < 0.8)
            p.timelineStart = cursor + unit(rng) * 3;
        else
            p.timelineStart = std::max(0.0, cursor - unit(rng)); // overlapping: pushed back
        cursor = std::max(cursor, *p.timelineStart) + TimelineMapper::timelineLength(p);
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    return pieces;
}

// The same, with stretches of source shown again: whole pieces played twice, and pieces that
// overlap others in part.
std::vector<ClipSegment> randomRepeatingPieces(std::mt19937_64& rng, int count)
{
    auto pieces = randomDisjointPieces(rng, count);
    if (pieces.empty())
        return pieces;
    std::uniform_real_distribution<double> unit(0, 1);
    double cursor = 0;
    for (const auto& p : pieces)
        cursor = std::max(cursor, *p.timelineStart + TimelineMapper::timelineLength(p));
    const std::size_t originals = pieces.size();
    for (std::size_t i = 0; i < 1 + originals / 3; ++i) {
        ClipSegment again = pieces[rng() % originals];
        again.id = Uuid::random();
        if (unit(rng) < 0.5) { // a partial overlap that may reach into the next stretch
            again.sourceStart += unit(rng) * (again.sourceEnd - again.sourceStart);
            again.sourceEnd += unit(rng) * 3;
        }
        // Before, between or after the others on the timeline.
        again.timelineStart = unit(rng) < 0.3 ? unit(rng) * cursor : cursor + unit(rng);
        cursor = std::max(cursor, *again.timelineStart + TimelineMapper::timelineLength(again));
        pieces.push_back(again);
    }
    std::shuffle(pieces.begin(), pieces.end(), rng);
    return pieces;
}

TEST(TimelineMapper, IndexedLookupsAgreeWithALinearScanOnRandomPieces)
{
    std::mt19937_64 rng(20261213);
    for (int round = 0; round < 120; ++round) {
        const bool repeating = round % 2 == 1;
        const int count = 1 + int(rng() % 80);
        const auto pieces = repeating ? randomRepeatingPieces(rng, count) : randomDisjointPieces(rng, count);
        const TimelineMapper m(pieces, 0, 1000);
        if (!repeating) {
            ASSERT_TRUE(m.sourceIntervalsAreDisjoint());
        }
        ASSERT_FALSE(m.contentRuns().empty());

        std::vector<double> sources;
        for (const auto& run : m.contentRuns()) {
            for (double edge : {run.sourceStart, run.sourceEnd})
                for (double delta : {-1e-6, -5e-7, 0.0, 5e-7, 1e-6, 0.3})
                    sources.push_back(edge + delta);
            sources.push_back((run.sourceStart + run.sourceEnd) / 2);
        }
        std::uniform_real_distribution<double> anywhere(-5, *m.sourceExtent() + 5);
        for (int i = 0; i < 300; ++i)
            sources.push_back(anywhere(rng));

        for (double s : sources) {
            SCOPED_TRACE(::testing::Message() << "round " << round << " source " << s);
            ASSERT_EQ(m.runIndexForSource(s), linearRunForSource(m, s));
            ASSERT_EQ(m.nearestTimelineTime(s), linearNearest(m, s));
            if (const auto t = m.timelineTime(s)) {
                ASSERT_EQ(m.nearestTimelineTime(s), *t);
                // Inside a run (not on its end, which the next run or gap owns) time maps back.
                const auto& run = m.runs()[*m.runIndexForSource(s)];
                if (run.sourceStart <= s && s < run.sourceEnd - 1e-6) {
                    const auto back = m.sourceTime(*t);
                    ASSERT_TRUE(back.has_value());
                    ASSERT_NEAR(*back, s, 1e-9);
                }
            }
        }
        std::uniform_real_distribution<double> onTimeline(-1, m.timelineDuration() + 1);
        for (int i = 0; i < 300; ++i) {
            const double t = onTimeline(rng);
            ASSERT_EQ(m.runIndexAtTimeline(t), linearRunAtTimeline(m, t)) << t;
        }
        for (const auto& run : m.runs())
            ASSERT_EQ(m.runIndexAtTimeline(run.timelineStart), linearRunAtTimeline(m, run.timelineStart));
    }
}

TEST(TimelineMapper, SourceIndexesAreOrderedWithTiesByRunIndex)
{
    const std::vector pieces{piece(1, 0, 4, 0), piece(2, 0, 2, 4), piece(3, 1, 4, 6)};
    const TimelineMapper m(pieces, 0, 10);
    using Index = TimelineMapper::SourceRunIndex;
    EXPECT_EQ(m.sourceRunsByStart(), (std::vector<Index>{{0, 0, 4}, {1, 0, 2}, {2, 1, 4}}));
    EXPECT_EQ(m.sourceRunsByEnd(), (std::vector<Index>{{1, 0, 2}, {0, 0, 4}, {2, 1, 4}}));
    EXPECT_FALSE(m.sourceIntervalsAreDisjoint());
}

bool runsAreFinite(const TimelineMapper& m)
{
    return std::ranges::all_of(m.runs(), [](const TimelineRun& r) {
        return std::isfinite(r.sourceStart) && std::isfinite(r.sourceEnd) && std::isfinite(r.speed)
               && std::isfinite(r.timelineStart) && std::isfinite(r.timelineEnd);
    });
}

TEST(TimelineMapper, NonFiniteInputIsSortedTotallyAndNeverPoisonsTheRuns)
{
    // Enough pieces that a comparator broken by NaN would scramble or overrun the sort.
    std::vector<ClipSegment> pieces;
    for (int i = 0; i < 200; ++i) {
        const double start = i % 3 == 0 ? nan : (i % 5 == 0 ? inf : double(200 - i));
        pieces.push_back(piece(i, i, i + 0.5, start, i % 7 == 0 ? nan : (i % 11 == 0 ? inf : (i % 13 == 0 ? -1 : 1))));
    }
    pieces.push_back(piece(250, nan, 3, 1));
    pieces.push_back(piece(251, 2, inf, 1));
    const TimelineMapper m(pieces, 0, 1000);
    EXPECT_TRUE(runsAreFinite(m));
    EXPECT_EQ(m.contentRuns().size(), 200u); // every finite piece, the two unplayable ones left out
    for (std::size_t i = 1; i < m.runs().size(); ++i)
        EXPECT_LE(m.runs()[i - 1].timelineEnd, m.runs()[i].timelineStart);

    for (double x : {nan, inf, -inf, -1.0, 1e300}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(m.runIndexAtTimeline(x), x == inf || x == 1e300 ? m.runs().size() - 1 : 0u);
        EXPECT_TRUE(std::isfinite(m.clampedSourceTime(x)));
        EXPECT_TRUE(std::isfinite(m.nearestTimelineTime(x)));
        EXPECT_EQ(m.runIndexForSource(x).has_value(), false);
        if (const auto s = m.sourceTime(x)) {
            EXPECT_TRUE(std::isfinite(*s));
        }
    }

    for (auto [lo, hi] : {std::pair{nan, 10.0}, std::pair{0.0, inf}, std::pair{-inf, inf}, std::pair{nan, nan}}) {
        const TimelineMapper unbounded(pieces, lo, hi);
        EXPECT_TRUE(unbounded.runs().empty());
        EXPECT_EQ(unbounded.nearestTimelineTime(3), 0);
        EXPECT_EQ(unbounded.clampedSourceTime(3), 0);
    }
}

TEST(TimelineMapper, SequentialLayoutWithAnOpenBoundKeepsEveryTimeFinite)
{
    const std::vector pieces{piece(1, 5, 7, std::nullopt), piece(2, 1, 2, std::nullopt), piece(3, nan, 4, std::nullopt)};
    for (auto [lo, hi] : {std::pair{nan, 10.0}, std::pair{-inf, inf}, std::pair{0.0, nan}}) {
        const auto laid = TimelineMapper::sequentialLayout(pieces, lo, hi);
        ASSERT_EQ(laid.size(), 2u);
        for (const auto& p : laid)
            EXPECT_TRUE(std::isfinite(*p.timelineStart) && std::isfinite(p.sourceStart) && std::isfinite(p.sourceEnd));
    }
    const auto laid = TimelineMapper::sequentialLayout(pieces, -inf, inf);
    EXPECT_EQ(laid[0].timelineStart, 0);
    EXPECT_EQ(laid[1].timelineStart, 4); // 1 s of piece 2, then the 3 s nobody covers
}

} // namespace
} // namespace pal::timeline_mapper_test
