#include "editor/audio/SoundSchedules.h"

#include "editor/audio/PlaybackFixtures.h"
#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using fixtures::piece;
using testing::PlayedSound;
using testing::RecordingSoundEffects;
using testing::TestPlaybackContext;

KeyboardEvent press(double t, std::string label)
{
    KeyboardEvent e;
    e.id = Uuid::random();
    e.timestamp = t;
    e.keyLabel = std::move(label);
    return e;
}

std::vector<double> timesOf(const auto& schedule)
{
    std::vector<double> times;
    for (const auto& entry : schedule)
        times.push_back(entry.timelineTime);
    return times;
}

class SoundSchedulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        context.project_.trimRange = {0, 20};
        context.project_.clipSegments = std::vector{piece(1, 0, 20, 0)};
        context.project_.cursor.clickSoundOption = ClickSoundOption::classic;
        context.project_.cursor.clickSoundVolume = 0.5;
        context.project_.keyboardOverlaySettings.keySoundPack = KeySoundPack::brown;
        context.playing = true;
    }
    SoundSchedules make(std::vector<double> clicks, std::vector<KeyboardEvent> keys = {})
    {
        return SoundSchedules(context, effects, std::move(clicks), std::move(keys));
    }
    // A run of playing ticks from `from` to `to` in steps of `step`.
    void play(SoundSchedules& schedules, double from, double to, double step)
    {
        for (double t = from; t <= to + 1e-9; t += step) {
            schedules.playDueClickSounds(t);
            schedules.playDueKeySounds(t);
        }
    }
    int clicksPlayed() const
    {
        return int(std::count_if(effects.played.begin(), effects.played.end(),
                                 [](const PlayedSound& s) { return s.what == "click"; }));
    }

    TestPlaybackContext context;
    RecordingSoundEffects effects;
};

TEST(SoundCatchUpLimit, IsTheRateTimesSixTicksAndAtLeastAFifthOfASecond)
{
    struct Case {
        double rate;
        int fps;
        double limit;
    };
    const Case cases[] = {{1, 30, 0.2}, {1, 15, 0.4}, {2, 30, 0.4}, {4, 15, 1.6}, {8, 30, 1.6}, {8, 15, 3.2},
                          {1, 0, 6}, {1, 1, 6}, {1, 60, 0.2}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SoundSchedules::soundCatchUpLimit(c.rate, c.fps), c.limit) << c.rate << "x at " << c.fps;
}

TEST(DueScheduleRange, PlaysWhatThePlayheadPassedWithinTheLimit)
{
    const std::vector<ScheduledClick> schedule{{1.0, 0}, {1.1, 1}, {1.1, 2}, {1.5, 3}, {3.0, 4}};
    struct Case {
        const char* what;
        std::optional<double> last;
        std::size_t next;
        double t;
        std::pair<std::size_t, std::size_t> due;
        std::size_t nextAfter;
    };
    const Case cases[] = {
        {"the first check plays nothing", std::nullopt, 0, 1.1, {3, 3}, 3},
        {"an entry at the tick time plays", 0.95, 0, 1.1, {0, 3}, 3},
        {"the entry at the last check has played", 1.0, 0, 1.1, {1, 3}, 3},
        {"entries below the next index never play again", 0.95, 2, 1.1, {2, 3}, 3},
        {"a step over the limit plays nothing", 1.25, 0, 1.5 + 0.25, {4, 4}, 4},
        {"a step backwards plays nothing", 2.0, 4, 1.2, {3, 3}, 3},
        {"a check in place plays nothing", 1.5, 4, 1.5, {4, 4}, 4},
    };
    for (const Case& c : cases) {
        std::size_t next = c.next;
        EXPECT_EQ(SoundSchedules::dueScheduleRange<ScheduledClick>(schedule, c.last, next, c.t, 0.2), c.due) << c.what;
        EXPECT_EQ(next, c.nextAfter) << c.what;
    }
}

TEST_F(SoundSchedulesTest, ClicksSoundWhereTheEditShowsThemInRecordingOrder)
{
    // Source 5-10 plays first, then source 0-5 at double speed; source 10-20 is cut away.
    context.project_.clipSegments = std::vector{piece(1, 5, 10, 0), piece(2, 0, 5, 5, 2)};
    auto schedules = make({6, 2, 2, 12, 9.5});
    schedules.resetSoundSchedules(0);
    EXPECT_EQ(timesOf(schedules.scheduledClicks()), (std::vector{1.0, 4.5, 6.0, 6.0}));
    EXPECT_EQ(schedules.scheduledClicks()[2].sourceOrder, 1) << "equal times keep the recorded order";

    play(schedules, 0, 8, 1.0 / 30);
    EXPECT_EQ(clicksPlayed(), 4) << "two clicks at one time play twice; the cut-away one never";
    EXPECT_EQ(effects.played.front(), (PlayedSound{"click", 0.5, int(ClickSoundOption::classic)}));
}

// Sound is heard a moment after it is mixed: a click is handed over while the playhead is still
// before it, to be heard when the playhead reaches it, at every speed.
TEST_F(SoundSchedulesTest, ClicksAreHandedOverAheadToBeHeardWhenThePlayheadReachesThem)
{
    context.latency = 0.05;
    context.fps = 30;
    struct Case {
        double rate;
        double tick;        // the tick that finds the click at 4 s
        double tickBefore;  // the tick before it, which does not
    };
    // Found (latency + 1.5 ticks) × rate ahead: 0.1 s of timeline at 1x, 0.4 s at 4x.
    for (const Case c : {Case{1, 3.91, 3.89}, Case{4, 3.61, 3.59}}) {
        SCOPED_TRACE(c.rate);
        effects = {};
        context.rate = c.rate;
        auto schedules = make({4.0});
        schedules.resetSoundSchedules(c.tickBefore - 0.02 * c.rate);
        context.time = c.tickBefore;
        context.clock = 100;
        schedules.playDueClickSounds(c.tickBefore);
        EXPECT_EQ(clicksPlayed(), 0);
        context.time = c.tick;
        schedules.playDueClickSounds(c.tick);
        ASSERT_EQ(clicksPlayed(), 1);
        EXPECT_NEAR(effects.heardAt[0], 100 + (4.0 - c.tick) / c.rate, 1e-9);
        // Not again at the next tick.
        context.time = c.tick + 0.033 * c.rate;
        schedules.playDueClickSounds(context.time);
        EXPECT_EQ(clicksPlayed(), 1);
    }
}

TEST_F(SoundSchedulesTest, JumpsAndStallsPlayNothingForTheStepSkipped)
{
    auto schedules = make({1.0, 2.0, 5.0});
    schedules.resetSoundSchedules(1.0);
    play(schedules, 1.0, 1.9, 0.1);
    EXPECT_EQ(clicksPlayed(), 0) << "a click exactly at a seek target does not play after the seek";

    // At 1x and 30 ticks a second a 0.25 s step is too long to catch up.
    schedules.playDueClickSounds(2.15);
    EXPECT_EQ(clicksPlayed(), 0);
    // At 8x and 15 ticks it may be 3.2 s.
    context.rate = 8;
    context.fps = 15;
    schedules.playDueClickSounds(5.0);
    EXPECT_EQ(clicksPlayed(), 1) << "the speed changes the limit, not the schedule";

    // Clicks off: the check time stays; turned on again much later, the first tick plays nothing.
    context.rate = 1;
    context.fps = 30;
    context.project_.cursor.clickSoundOption = ClickSoundOption::none;
    schedules.playDueClickSounds(5.5);
    EXPECT_EQ(schedules.lastClickCheckTime(), 5.0);
    auto later = make({1.0, 2.0, 5.0, 6.0});
    later.resetSoundSchedules(0);
    context.project_.cursor.clickSoundOption = std::nullopt;
    play(later, 0, 5.9, 0.1);
    context.project_.cursor.clickSoundOption = ClickSoundOption::soft;
    play(later, 5.95, 6.1, 0.05);
    EXPECT_EQ(clicksPlayed(), 2) << "the 6 s click plays: checks resume from the tick at 5.95";
}

TEST_F(SoundSchedulesTest, KeysAreScheduledWithTheirPieceVolume)
{
    // Key-sound pieces: 0-4 at its own 0.3, 4-8 muted; nothing after 8.
    ClipSegment quiet = piece(1, 0, 4, 0);
    quiet.keySoundVolume = 0.3;
    ClipSegment muted = piece(2, 4, 8, 4);
    muted.keySoundVolume = 0;
    context.project_.keySoundSegments = std::vector{quiet, muted};
    auto schedules = make({}, {press(1, "A"), press(5, "B"), press(9, "C")});
    schedules.resetSoundSchedules(0);
    ASSERT_EQ(schedules.scheduledKeys().size(), 1u) << "keys in a muted piece or outside every piece are left out";
    EXPECT_EQ(schedules.scheduledKeys()[0].keyLabel, "A");
    EXPECT_DOUBLE_EQ(schedules.scheduledKeys()[0].volume, 0.3);

    // The project's key volume is part of the schedule: changing it rebuilds at the next check.
    context.project_.keySoundSegments = std::vector<ClipSegment>{};
    context.project_.keyboardOverlaySettings.keySoundVolume = 0.6;
    play(schedules, 0, 10, 0.1);
    ASSERT_EQ(effects.played.size(), 3u);
    EXPECT_EQ(effects.played[1], (PlayedSound{"B", 0.6, int(KeySoundPack::brown)}));

    // No pack: nothing plays and the key check time stays.
    context.project_.keyboardOverlaySettings.keySoundPack = KeySoundPack::none;
    const auto lastCheck = schedules.lastKeyCheckTime();
    schedules.playDueKeySounds(12);
    EXPECT_EQ(schedules.lastKeyCheckTime(), lastCheck);
    EXPECT_EQ(effects.played.size(), 3u);
}

TEST_F(SoundSchedulesTest, AnEditKeepsTheSoundsAlreadyPlayedBehindThePlayhead)
{
    auto schedules = make({1, 2, 3});
    schedules.resetSoundSchedules(0);
    play(schedules, 0, 2.5, 0.1);
    EXPECT_EQ(clicksPlayed(), 2);
    // A trim that moves every click a second earlier: the ones now behind the last check stay played.
    context.project_.clipSegments = std::vector{piece(1, 1, 20, 0)};
    play(schedules, 2.6, 4, 0.1);
    EXPECT_EQ(clicksPlayed(), 2) << "the 3 s click moved to 2 s, behind the playhead";
}

} // namespace
} // namespace pal
