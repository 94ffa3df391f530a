#include "audio/ClickSoundScheduler.h"
#include "audio/KeySoundScheduler.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace pal::sound_schedulers_test {
namespace {

using fixtures::piece;

CursorEvent click(double t) { return CursorEvent{t, 0.5, 0.5, CursorType::arrow, CursorEventKind::leftClick}; }
CursorEvent move(double t) { return CursorEvent{t, 0.5, 0.5, CursorType::arrow, CursorEventKind::move}; }

KeyboardEvent press(double t, std::string label = "A")
{
    KeyboardEvent e;
    e.id = Uuid::random();
    e.timestamp = t;
    e.keyLabel = std::move(label);
    return e;
}

std::vector<int> tracksOf(const auto& insertions)
{
    std::vector<int> tracks;
    for (const auto& i : insertions)
        tracks.push_back(i.trackIndex);
    return tracks;
}

// One piece showing source 0-10 at speed 1 from timeline 0.
TimelineMapper plainMapper() { return TimelineMapper(std::vector{piece(1, 0, 10, 0)}, 0, 10); }

TEST(ClickSoundScheduler, PlacesLeftClicksByTheirTimelineTime)
{
    // Source 5-10 plays first, source 0-5 after it; source 10-12 runs at double speed from timeline 10;
    // source 12-20 is cut away.
    const TimelineMapper mapper(std::vector{piece(1, 0, 5, 5), piece(2, 5, 10, 0), piece(3, 10, 12, 10, 2)}, 0, 20);
    struct Case {
        const char* what;
        std::vector<CursorEvent> events;
        std::vector<ClickSoundScheduler::Insertion> expected;
    };
    const Case cases[] = {
        {"pointer moves make no sound", {move(1), move(2)}, {}},
        {"sorted by timeline time", {click(1), move(1.5), click(6)}, {{6, 1, 0}, {1, 6, 1}}},
        {"a run's start maps to its timeline start", {click(5)}, {{5, 0, 0}}},
        {"speed 2: one second in is half a second on", {click(11)}, {{11, 10.5, 0}}},
        {"the recording's last instant and cut-away parts are silent", {click(12), click(15), click(-1)}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClickSoundScheduler::insertions(c.events, mapper, 4, 0.1), c.expected) << c.what;
}

TEST(ClickSoundScheduler, ReusesTheTrackThatFreesFirstWithoutAddingTracks)
{
    const TimelineMapper mapper = plainMapper();
    const std::vector clicks{click(1.00), click(1.01), click(1.02), click(1.03), click(1.04)};
    EXPECT_EQ(tracksOf(ClickSoundScheduler::insertions(clicks, mapper, 4, 0.1)), (std::vector{0, 1, 2, 3, 0}));
    EXPECT_EQ(tracksOf(ClickSoundScheduler::insertions(clicks, mapper, 0, 0.1)), (std::vector{0, 0, 0, 0, 0}));
    EXPECT_EQ(tracksOf(ClickSoundScheduler::insertions(clicks, mapper, -3, 0.1)), (std::vector{0, 0, 0, 0, 0}));
}

TEST(ClickSoundScheduler, EqualTimesKeepTheRecordedOrder)
{
    const auto placed = ClickSoundScheduler::insertions(std::vector{click(3), click(3), click(2)}, plainMapper(), 4, 0.1);
    EXPECT_EQ(placed, (std::vector<ClickSoundScheduler::Insertion>{{2, 2, 0}, {3, 3, 1}, {3, 3, 2}}));
}

TEST(ClickSoundScheduler, SourceShownTwiceSoundsWhereItIsFirstShown)
{
    // Source 3-5 plays twice: in the first piece at timeline 3-5 and in the second at 10-12.
    const TimelineMapper mapper(std::vector{piece(1, 0, 5, 0), piece(2, 3, 8, 10)}, 0, 10);
    ASSERT_FALSE(mapper.sourceIntervalsAreDisjoint());
    EXPECT_EQ(ClickSoundScheduler::insertions(std::vector{click(4), click(6), click(9)}, mapper, 4, 0.1),
              (std::vector<ClickSoundScheduler::Insertion>{{4, 4, 0}, {6, 13, 1}}));
}

TEST(KeySoundScheduler, VolumeComesFromThePieceThatHoldsThePress)
{
    auto muted = piece(1, 0, 2, std::nullopt);
    muted.keySoundIsMuted = true;
    auto half = piece(2, 2, 4, std::nullopt);
    half.keySoundVolume = 0.5;
    half.keySoundIsMuted = false;
    const auto plain = piece(3, 4, 6, std::nullopt);
    const std::vector pieces{muted, half, plain};
    const TimelineMapper keyMapper(pieces, 0, 8); // source 6-8 is held by no piece
    const TimelineMapper noPieces(std::vector<ClipSegment>{}, 0, 8);

    struct Case {
        const char* what;
        double time;
        const TimelineMapper* mapper;
        std::vector<ClipSegment> pieces;
        double expected;
    };
    const Case cases[] = {
        {"no pieces: the default everywhere", 3, &noPieces, {}, 0.8},
        {"no pieces, past the range: the default", 20, &noPieces, {}, 0.8},
        {"a muted piece", 1, &keyMapper, pieces, 0},
        {"a piece's own volume", 3, &keyMapper, pieces, 0.5},
        {"a piece without a volume: the default", 5, &keyMapper, pieces, 0.8},
        {"pieces exist but none holds the press", 7, &keyMapper, pieces, 0},
        {"a run whose piece is not in the list: the default", 3, &keyMapper, {plain}, 0.8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeySoundScheduler::volume(c.time, *c.mapper, c.pieces, 0.8), c.expected) << c.what;
}

TEST(KeySoundScheduler, InsertionsCarryVolumeAndLabelAndDropSilentPresses)
{
    auto faint = piece(1, 0, 1, std::nullopt);
    faint.keySoundVolume = 0.0001;
    auto quiet = piece(2, 1, 2, std::nullopt);
    quiet.keySoundVolume = 0.0002;
    const std::vector pieces{faint, quiet};
    const TimelineMapper keyMapper(pieces, 0, 10);
    const TimelineMapper mapper(std::vector{piece(1, 0, 5, 0), piece(2, 5, 7, 10, 2)}, 0, 10);

    const std::vector presses{press(0.5, "A"), press(1.5, "Return")};
    EXPECT_EQ(KeySoundScheduler::insertions(presses, mapper, keyMapper, pieces, 4, 0.8, 0.1),
              (std::vector<KeySoundScheduler::Insertion>{{1.5, 1.5, 0, 0.0002, "Return"}}));

    const TimelineMapper noKeyPieces(std::vector<ClipSegment>{}, 0, 10);
    const std::vector spread{press(6, "Space"), press(7), press(8), press(4.5, "7")};
    EXPECT_EQ(KeySoundScheduler::insertions(spread, mapper, noKeyPieces, {}, 4, 0.8, 0.1),
              (std::vector<KeySoundScheduler::Insertion>{{4.5, 4.5, 0, 0.8, "7"}, {6, 10.5, 0, 0.8, "Space"}}));
    EXPECT_TRUE(KeySoundScheduler::insertions(spread, mapper, noKeyPieces, {}, 4, 0.0, 0.1).empty());
}

TEST(KeySoundScheduler, AddsTracksSoThatSoundsNeverOverlapOnOne)
{
    const TimelineMapper mapper = plainMapper();
    const TimelineMapper noKeyPieces(std::vector<ClipSegment>{}, 0, 10);
    const auto tracks = [&](std::vector<double> times, int trackCount, double occupancy) {
        std::vector<KeyboardEvent> presses;
        for (double t : times)
            presses.push_back(press(t));
        return tracksOf(KeySoundScheduler::insertions(presses, mapper, noKeyPieces, {}, trackCount, 0.8, occupancy));
    };
    EXPECT_EQ(tracks({1.00, 1.01, 1.02, 1.03, 1.04, 1.05}, 4, 0.1), (std::vector{0, 1, 2, 3, 4, 5}));
    // Exactly one occupancy apart (binary fractions, so the sums are exact) or further: one track.
    EXPECT_EQ(tracks({1.0, 1.125, 1.25, 1.5}, 4, 0.125), (std::vector{0, 0, 0, 0}));
    EXPECT_EQ(tracks({1.0, 1.05, 1.1}, 0, 0.1), (std::vector{0, 1, 0}));
    EXPECT_EQ(tracks({1.0, 1.05, 1.12, 1.13}, 1, 0.1), (std::vector{0, 1, 0, 2}));
}

} // namespace
} // namespace pal::sound_schedulers_test
