#include "platform/media/MediaFixtures.h"

#include "editor/model/TimelineCompositionBuilder.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace pal {
namespace {

using fixtures::piece;

using Kind = CompositionSegment::Kind;

MediaTime at(double seconds)
{
    return *MediaTime::fromSeconds(seconds);
}

CompositionSegment empty(std::int64_t from, std::int64_t to)
{
    return {Kind::empty, from, to, {}, {}};
}
CompositionSegment media(std::int64_t from, std::int64_t to, double sourceStart, double sourceEnd)
{
    return {Kind::media, from, to, at(sourceStart), at(sourceEnd)};
}
CompositionSegment hold(std::int64_t from, std::int64_t to, double instant)
{
    return {Kind::hold, from, to, at(instant), at(instant)};
}

TEST(TimelineCompositionLayout, LaysPiecesGapsLeadsAndFileEndsOnTheTimeline)
{
    struct Case {
        std::string name;
        std::vector<ClipSegment> pieces;
        std::pair<double, double> range;
        std::optional<double> total;
        TimelineSourceFacts facts;
        std::vector<CompositionSegment> expected; // ticks of 1/600 s
    };
    const std::vector<Case> cases{
        {"no pieces, a length to cover", {}, {0, 0}, 5.0, {0, 100}, {empty(0, 3000)}},
        {"no pieces, no length", {}, {0, 0}, std::nullopt, {0, 100}, {}},
        {"a piece, a gap, a piece at double speed",
         {piece(1, 0, 10, 0), piece(2, 10, 20, 15, 2)}, {0, 20}, std::nullopt, {0, 100},
         {media(0, 6000, 0, 10), empty(6000, 9000), media(9000, 12000, 10, 20)}},
        {"camera whose first picture is at 0.4 s, piece at double speed",
         {piece(3, 0, 10, 0, 2)}, {0, 10}, std::nullopt, {0.4, 100},
         {hold(0, 120, 0.4), media(120, 3000, 0.4, 10)}},
        {"piece reaching past the end of the file holds its last picture",
         {piece(4, 0, 10, 0)}, {0, 10}, std::nullopt, {0, 8},
         {media(0, 4800, 0, 8), hold(4800, 6000, 8)}},
        {"a longer total is padded", {piece(5, 0, 10, 0)}, {0, 10}, 12.0, {0, 100},
         {media(0, 6000, 0, 10), empty(6000, 7200)}},
        {"a shorter total cuts the piece and leaves out what follows",
         {piece(6, 0, 10, 0), piece(7, 10, 12, 10)}, {0, 12}, 6.0, {0, 100}, {media(0, 3600, 0, 6)}},
        {"piece wholly before the first picture", {piece(8, 0, 3, 0)}, {0, 3}, std::nullopt, {5, 100}, {hold(0, 1800, 5)}},
        {"piece wholly after the end of the file", {piece(9, 6, 8, 0)}, {6, 8}, std::nullopt, {0, 5}, {empty(0, 1200)}},
        {"a total that isn't a number covers nothing", {piece(10, 0, 10, 0)}, {0, 10}, NAN, {0, 100}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimelineMapper mapper(c.pieces, c.range.first, c.range.second);
        const auto layout = layoutTimelineComposition("screen.mov", mapper, c.total, c.facts);
        ASSERT_TRUE(layout.has_value());
        EXPECT_EQ(layout->segments(), c.expected);
    }
}

TEST(TimelineCompositionLayout, RunsEndOnTheirOwnGridInstantsOverManyPieces)
{
    // 1,000 pieces of 1/7 s: each run ends at its own rounded end, so no rounding gathers.
    std::vector<ClipSegment> pieces;
    for (int i = 0; i < 1000; ++i) {
        pieces.push_back(piece(11, i / 7.0, (i + 1) / 7.0, i / 7.0));
        pieces.back().id = Uuid::random();
    }
    const TimelineMapper mapper(pieces, 0, 1000 / 7.0);
    const auto layout = layoutTimelineComposition("screen.mov", mapper, std::nullopt, {0, 1000});
    ASSERT_TRUE(layout.has_value());
    ASSERT_EQ(layout->segments().size(), 1000u);
    for (std::size_t i = 0; i < 1000; ++i)
        ASSERT_EQ(layout->segments()[i].timelineEnd, std::llround((i + 1) * 600.0 / 7)) << i;
}

TEST(TimelineCompositionLayout, AStopEndsTheLayoutAsCancelled)
{
    std::stop_source stop;
    stop.request_stop();
    const TimelineMapper mapper(std::vector<ClipSegment>{piece(12, 0, 10, 0)}, 0, 10);
    const auto layout = layoutTimelineComposition("screen.mov", mapper, std::nullopt, {0, 100}, stop.get_token());
    ASSERT_FALSE(layout.has_value());
    EXPECT_EQ(layout.error().kind, TimelineCompositionError::Kind::cancelled);
}

TEST(TimelineCompositionBuilder, ReadsTheFileAndRefusesWhatHasNoPictures)
{
    test::MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("screen.mp4", 30, 2.0);
    const auto sound = fixtures.sineTone("sound.m4a", 1.0, 48000, 440, 0.5, 0.5);
    const auto text = fixtures.textFile("notes.mp4", "not a movie");
    const TimelineMapper mapper(std::vector<ClipSegment>{piece(13, 0, 3, 0)}, 0, 3);

    // The piece asks for 3 s of a 2 s file: the last picture holds for the rest.
    const auto built = makeTimelinePlayerItem(video, mapper, std::nullopt, false);
    ASSERT_TRUE(built.has_value()) << built.error().description();
    ASSERT_EQ(built->segments().size(), 2u);
    EXPECT_EQ(built->segments()[0].kind, Kind::media);
    EXPECT_NEAR(built->segments()[0].sourceEnd.seconds(), 2.0, 0.05);
    EXPECT_EQ(built->segments()[1].kind, Kind::hold);
    EXPECT_EQ(built->durationTicks(), 1800);

    // A camera recording without leading-picture timing lays out from its track's start.
    const auto camera = makeTimelinePlayerItem(video, mapper, 4.0, true);
    ASSERT_TRUE(camera.has_value());
    EXPECT_EQ(camera->segments().front().kind, Kind::media);
    EXPECT_EQ(camera->durationTicks(), 2400);

    struct Refusal {
        std::filesystem::path file;
        TimelineCompositionError::Kind kind;
    };
    for (const Refusal& r : {Refusal{sound, TimelineCompositionError::Kind::fileReadCorruptFile},
                             Refusal{text, TimelineCompositionError::Kind::media},
                             Refusal{fixtures.folder() / "missing.mov", TimelineCompositionError::Kind::media}}) {
        SCOPED_TRACE(r.file.filename().string());
        const auto refused = makeTimelinePlayerItem(r.file, mapper, std::nullopt, false);
        ASSERT_FALSE(refused.has_value());
        EXPECT_EQ(refused.error().kind, r.kind);
        EXPECT_FALSE(refused.error().description().empty());
    }
}

} // namespace
} // namespace pal
