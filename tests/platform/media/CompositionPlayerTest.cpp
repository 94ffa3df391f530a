#include "platform/media/CompositionPlayer.h"

#include "platform/media/MediaFixtures.h"
#include "support/EventLoopWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <numeric>
#include <vector>

namespace pal {
namespace {

using namespace std::chrono_literals;

constexpr int fixtureFps = 60;
constexpr MediaTime exact{0, 600};
const QSize previewBox{480, 64};

MediaTime at(double seconds)
{
    return *MediaTime::fromSeconds(seconds);
}

std::int64_t ticks(double seconds)
{
    return at(seconds).value;
}

using testing::runEventsFor;
using testing::waitFor;

// A clock that moves only when the test moves it.
class ManualClock final : public MediaClock {
public:
    double seconds() const override { return now.load(); }
    std::atomic<double> now{100};
};

class CompositionPlayerTest : public ::testing::Test {
protected:
    // 20 s of 60 fps frame-numbered video with a key frame every 2 s.
    static void SetUpTestSuite()
    {
        s_fixtures = std::make_unique<test::MediaFixtures>();
        s_video = s_fixtures->frameNumberVideo("numbered.mp4", fixtureFps, 20, 2 * fixtureFps);
    }
    static void TearDownTestSuite() { s_fixtures.reset(); }

    void SetUp() override
    {
        ASSERT_FALSE(s_video.empty());
        m_player = makeCompositionPlayer(CompositionPlayerOptions{steadyMediaClock(), 2});
        m_consumer = m_player->addFrameConsumer(previewBox, [this] { ++m_frameNotifications; });
    }

    CompositionPlayer::Item wholeFile() const
    {
        return std::make_shared<const EditedComposition>(EditedComposition::wholeFile(s_video, at(0), at(20)));
    }
    // The file from 2 s on: a timeline instant t shows frame (t + 2) × 60.
    static CompositionPlayer::Item twoSecondsLater()
    {
        EditedComposition composition(s_video);
        composition.appendMedia(at(2), at(20), ticks(18));
        return std::make_shared<const EditedComposition>(composition);
    }

    // A player on the clock that adds each new frame number it shows to `shown`.
    static std::unique_ptr<CompositionPlayer> playerRecordingNumbers(std::shared_ptr<MediaClock> clock, std::vector<int>& shown)
    {
        auto player = makeCompositionPlayer(CompositionPlayerOptions{std::move(clock), 2});
        player->addFrameConsumer(previewBox, [&shown, raw = player.get()] {
            const int number = test::shownFrameNumber(raw->currentFrame().image);
            if (number >= 0 && (shown.empty() || shown.back() != number))
                shown.push_back(number);
        });
        return player;
    }

    // An exact seek of the player; whether it finished.
    static bool seekAndWait(CompositionPlayer& player, double time)
    {
        bool done = false;
        player.seek(at(time), exact, exact, [&](bool finished) { done = finished; });
        return waitFor([&] { return done; });
    }

    // The whole file plays from `time` on, once its picture there is shown; whether the seek finished.
    bool playWholeFileFrom(CompositionPlayer& player, double time) const
    {
        player.replaceCurrentItem(wholeFile(), 1);
        if (!seekAndWait(player, time))
            return false;
        player.setRate(1);
        return true;
    }

    // Seeks and waits for the completion; the frame number shown afterwards, -2 without a picture.
    int shownAfterSeek(double time, MediaTime tolerance = exact)
    {
        bool done = false;
        bool finished = false;
        m_player->seek(at(time), tolerance, tolerance, [&](bool f) {
            done = true;
            finished = f;
        });
        EXPECT_TRUE(waitFor([&] { return done; })) << "seek to " << time << " never completed";
        EXPECT_TRUE(finished);
        const PlayerFrame frame = m_player->currentFrame();
        return frame.image.isNull() ? -2 : test::shownFrameNumber(frame.image);
    }

    static inline std::unique_ptr<test::MediaFixtures> s_fixtures;
    static inline std::filesystem::path s_video;
    std::unique_ptr<CompositionPlayer> m_player;
    CompositionPlayer::ObserverToken m_consumer = 0;
    int m_frameNotifications = 0;
};

TEST_F(CompositionPlayerTest, ExactSeeksShowTheFrameOnScreenAtTheTime)
{
    m_player->replaceCurrentItem(wholeFile(), 1);
    struct Case {
        double time;
        int frame;
    };
    // Forwards within a group of pictures, backwards across key frames, the first and the last frame.
    for (const Case c : {Case{5.0, 300}, Case{5.01, 300}, Case{5.5, 330}, Case{3.99, 239}, Case{0.0, 0},
                         Case{19.99, 1199}, Case{12.0, 720}, Case{11.99, 719}})
        EXPECT_EQ(shownAfterSeek(c.time), c.frame) << "at " << c.time;
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 11.99);
}

TEST_F(CompositionPlayerTest, OverAStillScreenASeekShowsTheLastPictureBeforeIt)
{
    // A moving picture at 30 a second with none from 1.0 s to 1.8 s, as a recording that holds a
    // picture only where the screen changed: the picture of 0.967 s (one that no other picture
    // refers to, whose packet says it lasts a thirtieth of a second) stays on screen until 1.833 s.
    const auto still = s_fixtures->make("still.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=30:d=3", "-vf",
                                                      "select='not(between(t,1.0,1.8))'", "-fps_mode", "vfr", "-c:v",
                                                      "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(still.empty());
    for (const int threads : {1, 2}) {
        SCOPED_TRACE(threads);
        auto player = makeCompositionPlayer(CompositionPlayerOptions{steadyMediaClock(), threads});
        player->addFrameConsumer(previewBox, [] {});
        player->replaceCurrentItem(
            std::make_shared<const EditedComposition>(EditedComposition::wholeFile(still, at(0), at(2.9))), 1);
        struct Case {
            double time;
            double shown;
        };
        for (const Case c : {Case{1.11, 29 / 30.0}, Case{0.98, 29 / 30.0}, Case{1.55, 29 / 30.0}, Case{0.95, 28 / 30.0},
                             Case{1.85, 55 / 30.0}, Case{1.11, 29 / 30.0}}) {
            ASSERT_TRUE(seekAndWait(*player, c.time));
            const PlayerFrame frame = player->currentFrame();
            ASSERT_TRUE(frame.sourceTime.has_value()) << "at " << c.time;
            EXPECT_NEAR(frame.sourceTime->seconds(), c.shown, 1e-3) << "at " << c.time;
        }
    }
}

TEST_F(CompositionPlayerTest, EditedTimelineShowsPiecesAtTheirSpeedAndNothingInGaps)
{
    // Source 0-10 s over 0-10 s, a gap over 10-15 s, source 10-20 s twice as fast over 15-20 s.
    EditedComposition composition(s_video);
    composition.appendMedia(at(0), at(10), ticks(10));
    composition.appendEmpty(ticks(5));
    composition.appendMedia(at(10), at(20), ticks(5));
    m_player->replaceCurrentItem(std::make_shared<const EditedComposition>(composition), 1);

    struct Case {
        double time;
        int frame; // -2: no picture
    };
    for (const Case c : {Case{5.0, 300}, Case{12.0, -2}, Case{17.5, 900}, Case{15.0, 600}, Case{9.99, 599},
                         Case{19.99, 1198}})
        EXPECT_EQ(shownAfterSeek(c.time), c.frame) << "at " << c.time;
}

TEST_F(CompositionPlayerTest, HeldPictureShowsOverItsWholeSpan)
{
    EditedComposition composition(s_video);
    composition.appendHold(at(1.0), ticks(2));
    composition.appendMedia(at(1.0), at(3.0), ticks(2));
    m_player->replaceCurrentItem(std::make_shared<const EditedComposition>(composition), 1);
    for (const double time : {0.0, 1.2, 1.99})
        EXPECT_EQ(shownAfterSeek(time), 60) << "at " << time;
    EXPECT_EQ(shownAfterSeek(3.0), 120);
}

TEST_F(CompositionPlayerTest, TolerantSeekSettlesForAPictureWithinTheWindow)
{
    m_player->replaceCurrentItem(wholeFile(), 1);
    const MediaTime scrubTolerance{1, 30};
    const int shown = shownAfterSeek(7.0, scrubTolerance);
    EXPECT_GE(shown, 418);
    EXPECT_LE(shown, 422);
    // A key frame inside the window is taken as it is.
    const int nearKey = shownAfterSeek(8.02, scrubTolerance);
    EXPECT_GE(nearKey, 480);
    EXPECT_LE(nearKey, 483);
}

// A drag makes tolerant seeks a frame or two from where the decoder stands; one whose window holds a
// key frame shows that key frame, from before it or after it, instead of decoding the whole group
// of pictures before it to reach the instant itself.
TEST_F(CompositionPlayerTest, ATolerantSeekTakesTheKeyFrameInItsWindowWithoutDecodingTheGroupBefore)
{
    m_player->replaceCurrentItem(wholeFile(), 1);
    const MediaTime scrubTolerance{1, 30};
    struct Case {
        double from;
        double to;
        int frame;
    };
    for (const Case& c : {Case{1.917, 1.98, 120}, Case{7.9, 7.99, 480}, Case{8.05, 7.97, 480}}) {
        SCOPED_TRACE(::testing::Message() << "from " << c.from << " to " << c.to);
        shownAfterSeek(c.from);
        const std::int64_t before = m_player->statistics().framesDecoded;
        EXPECT_EQ(shownAfterSeek(c.to, scrubTolerance), c.frame);
        // The group before the key frame holds 120; a few more may be decoded ahead while paused.
        EXPECT_LT(m_player->statistics().framesDecoded - before, 20);
    }
}

TEST_F(CompositionPlayerTest, OnlyTheNewestOfManyQuickSeeksFinishes)
{
    m_player->replaceCurrentItem(wholeFile(), 1);
    std::vector<int> outcomes(20, -1);
    for (int i = 0; i < 20; ++i)
        m_player->seek(at(1.0 + 0.9 * i), exact, exact, [&outcomes, i](bool finished) { outcomes[i] = finished ? 1 : 0; });
    ASSERT_TRUE(waitFor([&] { return std::ranges::count(outcomes, -1) == 0; }));
    runEventsFor(100ms);
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(outcomes[i], 0) << "seek " << i;
    EXPECT_EQ(outcomes[19], 1);
    EXPECT_EQ(test::shownFrameNumber(m_player->currentFrame().image), int(std::lround((1.0 + 0.9 * 19) * fixtureFps)));
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 1.0 + 0.9 * 19);
}

// The end of the timeline shows the piece's last picture, never the one that starts where the piece
// was cut (frame 360 begins at 6.000 s, outside a 4–6 s piece).
TEST_F(CompositionPlayerTest, TheEndShowsThePiecesLastPicture)
{
    EditedComposition composition(s_video);
    composition.appendMedia(at(4), at(6), ticks(2));
    m_player->replaceCurrentItem(std::make_shared<const EditedComposition>(composition), 1);
    EXPECT_EQ(shownAfterSeek(2.0), 359);
    EXPECT_EQ(shownAfterSeek(1.999), 359);
    EXPECT_EQ(shownAfterSeek(0), 240);
}

TEST_F(CompositionPlayerTest, PlayingToTheEndTicksAtTheObserverRateAndEndsOnce)
{
    EditedComposition composition(s_video);
    composition.appendMedia(at(4), at(6), ticks(2));
    const auto item = std::make_shared<const EditedComposition>(composition);
    m_player->replaceCurrentItem(item, 1);
    ASSERT_EQ(shownAfterSeek(0), 240);

    int ticksSeen = 0;
    int ends = 0;
    std::vector<double> times;
    m_player->addPeriodicTimeObserver(MediaTime{1, 30}, [&](double time) {
        ++ticksSeen;
        times.push_back(time);
    });
    m_player->addEndObserver(item, [&] { ++ends; });
    m_player->setRate(1);
    ASSERT_TRUE(waitFor([&] { return ends > 0; }, 30000ms));
    runEventsFor(300ms);

    // Never faster than the observer's rate; a busy machine may skip ticks (a timer fires once however
    // late it is), but they come all along the piece.
    EXPECT_LE(ticksSeen, 63);
    EXPECT_GE(ticksSeen, 10);
    ASSERT_FALSE(times.empty());
    EXPECT_LE(times.front(), 0.5);
    EXPECT_GE(times.back(), 1.5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(m_player->rate(), 0.0f);
    EXPECT_DOUBLE_EQ(m_player->currentTime(), 2.0);
    EXPECT_TRUE(std::ranges::is_sorted(times));
    // The last picture of the piece is on screen at the end.
    EXPECT_EQ(test::shownFrameNumber(m_player->currentFrame().image), 359);
    // Frames came as playback went, not just at the start and the end.
    EXPECT_GT(m_player->statistics().framesPresented, 10);
}

TEST_F(CompositionPlayerTest, FastPlaybackShowsKeyFramesOnly)
{
    // The test moves the clock a quarter of a second (two seconds of the file at 8x) at a time, so a
    // busy machine can't make the pictures late.
    auto clock = std::make_shared<ManualClock>();
    std::vector<int> shown;
    auto player = playerRecordingNumbers(clock, shown);
    player->replaceCurrentItem(wholeFile(), 1);
    bool done = false;
    player->seek(at(0), exact, exact, [&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done && !shown.empty(); }));
    player->setRate(8);
    for (int step = 1; step <= 4; ++step) {
        clock->now = clock->now + 0.25;
        const int keyFrame = step * 2 * fixtureFps;
        ASSERT_TRUE(waitFor([&] { return std::ranges::find(shown, keyFrame) != shown.end(); })) << "key frame " << keyFrame;
    }
    player->pause();
    for (const int number : shown)
        EXPECT_EQ(number % (2 * fixtureFps), 0) << number;
    EXPECT_EQ(shown, (std::vector<int>{0, 120, 240, 360, 480}));
    EXPECT_DOUBLE_EQ(player->currentTime(), 8.0);
}

// A machine busy as playback starts: the clock runs a quarter of a second on before the first
// picture after the start can show. Playback then starts from that picture instead of leaving it
// and the ones after it behind: every frame shows, in order, and the playhead waits with them.
// After the first picture the clock moves a frame at a time, each step once the picture due has
// shown, so a slow machine can't change what is due.
TEST_F(CompositionPlayerTest, PlaybackStartsFromItsFirstPictureWhenTheClockRunsAheadOfIt)
{
    struct Case {
        const char* name;
        // Playing already when the seek comes; else paused, played after the seek.
        bool seekWhilePlaying;
    };
    for (const Case& c : {Case{"play from a pause", false}, Case{"seek while playing", true}}) {
        SCOPED_TRACE(c.name);
        auto clock = std::make_shared<ManualClock>();
        std::vector<int> shown;
        auto player = playerRecordingNumbers(clock, shown);
        player->replaceCurrentItem(wholeFile(), 1);
        if (c.seekWhilePlaying) {
            ASSERT_TRUE(seekAndWait(*player, 0.5));
            player->setRate(1); // the clock stands still: nothing after frame 30 is due
        }
        ASSERT_TRUE(seekAndWait(*player, 1.5));
        ASSERT_FALSE(shown.empty());
        ASSERT_EQ(shown.back(), 90);
        shown.clear();
        if (!c.seekWhilePlaying)
            player->setRate(1);
        const double late = clock->now + 0.25;
        clock->now = late;
        ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
        EXPECT_EQ(shown.front(), 91);
        EXPECT_NEAR(player->currentTime(), 91.0 / fixtureFps, 1e-6);
        for (int frame = 92; frame <= 100; ++frame) {
            // A hair past the frame's instant, which the sum of steps could miss by a rounding.
            clock->now = late + double(frame - 91) / fixtureFps + 1e-7;
            ASSERT_TRUE(waitFor([&] { return !shown.empty() && shown.back() >= frame; })) << "frame " << frame;
        }
        player->pause();
        std::vector<int> expected(10);
        std::iota(expected.begin(), expected.end(), 91);
        EXPECT_EQ(shown, expected);
        EXPECT_NEAR(player->currentTime(), 100.0 / fixtureFps, 1e-6);
    }
}

// A decoder that falls behind in the first second of playback (one that has just sought grows its
// memory frame by frame, which a busy machine can make slow): the playhead waits at the last picture
// decoded and playback goes on from there, instead of leaving the pictures still to come behind. The
// clock jumps half a second at once, far past what was decoded ahead; after that it moves a frame at
// a time, each step once the picture due has shown.
TEST_F(CompositionPlayerTest, EarlyInPlaybackTheClockWaitsForADecoderThatFellBehind)
{
    auto clock = std::make_shared<ManualClock>();
    std::vector<int> shown;
    auto player = playerRecordingNumbers(clock, shown);
    player->replaceCurrentItem(wholeFile(), 1);
    ASSERT_TRUE(seekAndWait(*player, 1.5));
    // Playback decodes the pictures after the seek's one by one; on a busy machine the test waits
    // for a picture to be decoded before the clock makes it due, so that it is the clock that is tested.
    const std::int64_t decodedUpTo90 = player->statistics().framesDecoded;
    const auto decodedUpTo = [&](int frame) { return player->statistics().framesDecoded >= decodedUpTo90 + (frame - 90); };
    player->setRate(1);
    const double start = clock->now;
    clock->now = start + 1.0 / fixtureFps + 1e-7;
    ASSERT_TRUE(waitFor([&] { return !shown.empty() && shown.back() >= 91; }));
    shown.clear();
    // The playhead has somewhere to go.
    ASSERT_TRUE(waitFor([&] { return decodedUpTo(92); }));

    clock->now = clock->now + 0.5;
    ASSERT_TRUE(waitFor([&] { return !shown.empty(); }));
    // The pictures decoded ahead were all due at once: the last of them shows.
    const int resumedAt = shown.front();
    ASSERT_LT(resumedAt, 91 + 30) << "the playhead ran half a second past what was decoded";
    EXPECT_NEAR(player->currentTime(), resumedAt / double(fixtureFps), 1e-6);
    const double resumedClock = clock->now;
    for (int frame = resumedAt + 1; frame <= resumedAt + 12; ++frame) {
        ASSERT_TRUE(waitFor([&] { return decodedUpTo(frame); })) << "frame " << frame;
        clock->now = resumedClock + double(frame - resumedAt) / fixtureFps + 1e-7;
        ASSERT_TRUE(waitFor([&] { return shown.back() >= frame; })) << "frame " << frame;
    }
    player->pause();
    std::vector<int> expected(13);
    std::iota(expected.begin(), expected.end(), resumedAt);
    EXPECT_EQ(shown, expected);
    EXPECT_NEAR(player->currentTime(), (resumedAt + 12.0) / fixtureFps, 1e-6);
}

// Moves the clock to a picture's time and waits for the picture to show. A start that waited for a
// busy machine's decoder may leave the pictures due a little later than their own times, so the clock
// creeps on meanwhile, far slower than time passes: never by a jump, and never so far ahead that the
// player would leave pictures out.
bool showsOnTime(ManualClock& clock, double due, const std::vector<int>& shown, int frame)
{
    clock.now = std::max(clock.now.load(), due);
    return waitFor([&] {
        if (!shown.empty() && shown.back() >= frame)
            return true;
        clock.now = clock.now + 1.0 / 6000;
        return false;
    });
}

// Playback that falls more than a second behind the playhead (a decoder that can't keep up at all;
// here the clock jumps) shows key frames only from then on, instead of decoding every picture up to
// the playhead and falling behind again; playing again tries every picture. The clock moves a frame
// at a time before the jump, each step once the picture due has shown.
TEST_F(CompositionPlayerTest, PlaybackThatFallsFarBehindShowsKeyFramesOnlyUntilItStartsAgain)
{
    auto clock = std::make_shared<ManualClock>();
    std::vector<int> shown;
    auto player = playerRecordingNumbers(clock, shown);
    ASSERT_TRUE(playWholeFileFrom(*player, 0.5));
    const double start = clock->now;
    // Past the first second of playback, where the playhead waits for late pictures.
    for (int frame = 31; frame <= 100; ++frame)
        ASSERT_TRUE(showsOnTime(*clock, start + double(frame - 30) / fixtureFps + 1e-7, shown, frame)) << "frame " << frame;
    clock->now = clock->now + 1.5; // the playhead at 3.17 s, frame 190
    // On a frame at a time to the next key frame, at 4 s: nothing but key frames shows meanwhile. (The
    // pictures queued before the jump, up to ten after frame 100, may still show; whether the key frame
    // before the playhead, 120, is in time to show depends on when the decoder looks at the clock.)
    // The clock runs on as the test looks, as a real one would, until a picture from 4 s on shows.
    ASSERT_TRUE(waitFor([&] {
        clock->now = clock->now + 1.0 / 600;
        return shown.back() >= 240;
    })) << "clock at " << clock->now - start << " s after frame 30, shown " << ::testing::PrintToString(shown);
    player->pause();
    std::vector<int> afterTheQueued;
    std::ranges::copy_if(shown, std::back_inserter(afterTheQueued), [](int number) { return number > 112; });
    EXPECT_TRUE(std::ranges::all_of(afterTheQueued, [](int number) { return number % (2 * fixtureFps) == 0; }))
        << ::testing::PrintToString(afterTheQueued);

    // Playing again shows every picture.
    shown.clear();
    ASSERT_TRUE(seekAndWait(*player, 5.0));
    shown.clear();
    player->setRate(1);
    const double again = clock->now;
    for (int frame = 301; frame <= 310; ++frame)
        ASSERT_TRUE(showsOnTime(*clock, again + double(frame - 300) / fixtureFps + 1e-7, shown, frame)) << "frame " << frame;
    player->pause();
    std::vector<int> expected(10);
    std::iota(expected.begin(), expected.end(), 301);
    EXPECT_EQ(shown, expected);
}

// A clock that stands where the test puts it, or runs on a fixed step for each picture the player
// decodes: a decoder exactly that much slower than the clock, however fast or busy the machine.
class DecodingPacedClock final : public MediaClock {
public:
    double seconds() const override
    {
        std::lock_guard lock(m_mutex);
        if (m_step == 0 || !m_player)
            return m_base;
        return m_base + m_step * double(std::min(m_player->statistics().framesDecoded - m_decodedAtBase, m_pictures));
    }
    void standAt(double seconds)
    {
        std::lock_guard lock(m_mutex);
        m_base = seconds;
        m_step = 0;
    }
    // From `seconds` on, `step` further for each of the next `pictures` the player decodes.
    void runFrom(double seconds, const CompositionPlayer& player, double step, std::int64_t pictures)
    {
        m_pictures = pictures;
        std::lock_guard lock(m_mutex);
        m_player = &player;
        m_decodedAtBase = player.statistics().framesDecoded;
        m_base = seconds;
        m_step = step;
    }

private:
    mutable std::mutex m_mutex;
    const CompositionPlayer* m_player = nullptr;
    std::int64_t m_decodedAtBase = 0;
    double m_base = 100;
    double m_step = 0;
    std::int64_t m_pictures = 0;
};

// A decoder a little slower than the clock: from a moment on, the clock moves 1.2 pictures' time
// for each picture decoded, so each one is decoded after it was due. Playback then runs a little
// late and shows its pictures, instead of dropping each one whose successor is due by the time it
// is taken; only the pictures decoded in time before the clock ran ahead are overtaken. A seek
// meanwhile shows none of the pictures decoded before it. Otherwise the clock moves a frame at a
// time, each step once the picture due has shown.
TEST_F(CompositionPlayerTest, PlaybackThatRunsALittleLateShowsItsPicturesButNoneFromBeforeASeek)
{
    auto clock = std::make_shared<DecodingPacedClock>();
    std::vector<int> shown;
    auto player = playerRecordingNumbers(clock, shown);
    const auto lastShown = [&] { return shown.empty() ? -1 : shown.back(); };
    const auto stepFrom = [&](double from, int firstFrame, int lastFrame) {
        for (int frame = firstFrame + 1; frame <= lastFrame; ++frame) {
            clock->standAt(from + double(frame - firstFrame) / fixtureFps + 1e-7);
            if (!waitFor([&] { return lastShown() >= frame; }))
                return frame;
        }
        return 0;
    };
    player->replaceCurrentItem(wholeFile(), 1);
    // Between the key frames at 2 s and 4 s, so that decoding never starts again from one.
    ASSERT_TRUE(seekAndWait(*player, 2.05));
    ASSERT_EQ(lastShown(), 123);
    player->setRate(1);
    // Past the first second of playback, where the playhead waits for late pictures.
    ASSERT_EQ(stepFrom(clock->seconds(), 123, 186), 0);

    const auto before = player->statistics();
    const double behind = clock->seconds() + 0.25;
    constexpr int slowerPictures = 24;
    clock->runFrom(behind, *player, 1.2 / fixtureFps, slowerPictures);
    // The playhead 0.25 s + 24 × 1.2 pictures on: frame 230, short of the key frame at 4 s.
    const int lastDue = int(std::floor((3.1 + 0.25 + 1.2 * slowerPictures / fixtureFps) * fixtureFps + 1e-6));
    ASSERT_TRUE(waitFor([&] { return lastShown() >= lastDue; }));
    const auto after = player->statistics();
    // Overtaken: at most the pictures queued in time before the clock ran ahead (eight) and the one
    // being converted.
    EXPECT_LE(after.framesDropped - before.framesDropped, 9);
    EXPECT_GE(after.framesPresented - before.framesPresented, lastDue - 186 - 9);
    EXPECT_TRUE(std::ranges::is_sorted(shown)) << ::testing::PrintToString(shown);

    // A seek while playing: from its picture on, nothing decoded before it shows.
    shown.clear();
    ASSERT_TRUE(seekAndWait(*player, 10.5));
    ASSERT_EQ(stepFrom(clock->seconds(), 630, 645), 0) << ::testing::PrintToString(shown);
    player->pause();
    const auto fromTheSeek = std::ranges::find(shown, 630);
    ASSERT_NE(fromTheSeek, shown.end()) << ::testing::PrintToString(shown);
    std::vector<int> expected(16);
    std::iota(expected.begin(), expected.end(), 630);
    EXPECT_EQ(std::vector<int>(fromTheSeek, shown.end()), expected);
}

// Paused, the player decodes the frames after the playhead's picture once it is left alone for a
// moment (on its own clock). Steps from there, forwards within them, beyond them, and backwards,
// each show the frame on screen at the time.
TEST_F(CompositionPlayerTest, WhilePausedTheFramesAfterThePlayheadAreDecodedAheadAndStepsStillShowTheirFrame)
{
    auto clock = std::make_shared<ManualClock>();
    auto player = makeCompositionPlayer(CompositionPlayerOptions{clock, 2});
    player->addFrameConsumer(previewBox, [] {});
    player->replaceCurrentItem(wholeFile(), 1);
    const auto stepTo = [&](double time) {
        EXPECT_TRUE(seekAndWait(*player, time)) << "seek to " << time;
        return test::shownFrameNumber(player->currentFrame().image);
    };
    ASSERT_EQ(stepTo(5.0), 300);
    const auto decodedAtTheSeek = player->statistics().framesDecoded;
    clock->now = clock->now + 1.0;
    ASSERT_TRUE(waitFor([&] { return player->statistics().framesDecoded >= decodedAtTheSeek + 4; }))
        << "nothing was decoded ahead while paused";

    struct Step {
        double time;
        int frame;
    };
    for (const Step& step : {Step{5.0 + 1.0 / fixtureFps, 301}, Step{5.0 + 3.5 / fixtureFps, 303},
                             Step{5.5, 330}, Step{5.0 + 2.0 / fixtureFps, 302}, Step{4.0, 240}}) {
        EXPECT_EQ(stepTo(step.time), step.frame) << "at " << step.time;
        clock->now = clock->now + 1.0; // and decodes ahead of it again
    }
}

// Empty time shows no picture while playing through it too, not the last picture before it; the
// piece after it shows its own. The clock moves a frame at a time, each step once the picture due
// has shown (or a while has passed), so a busy machine can't change what is due.
TEST_F(CompositionPlayerTest, PlayingThroughAGapShowsNoPictureThere)
{
    auto clock = std::make_shared<ManualClock>();
    auto player = makeCompositionPlayer(CompositionPlayerOptions{clock, 2});
    std::vector<PlayerFrame> seen;
    player->addFrameConsumer(previewBox, [&] { seen.push_back(player->currentFrame()); });
    // Source 0–1 s over 0–1 s, a gap over 1–2 s, source 1–2 s over 2–3 s.
    EditedComposition composition(s_video);
    composition.appendMedia(at(0), at(1), ticks(1));
    composition.appendEmpty(ticks(1));
    composition.appendMedia(at(1), at(2), ticks(1));
    player->replaceCurrentItem(std::make_shared<const EditedComposition>(composition), 1);
    bool done = false;
    player->seek(at(0.9), exact, exact, [&](bool finished) { done = finished; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    const double start = clock->now;
    player->setRate(1);
    for (int step = 1; step <= 96; ++step) {
        const double timeline = 0.9 + double(step) / fixtureFps;
        clock->now = start + double(step) / fixtureFps;
        // The latest picture due: the gap's own in the gap, else the frame that began within a frame.
        const double due = timeline >= 1.0 && timeline < 2.0 ? 1.0 : timeline - 1.0 / fixtureFps - 1e-6;
        waitFor([&] { return !seen.empty() && seen.back().timelineTime >= due; }, 100ms);
    }
    player->pause();

    bool sawTheGap = false;
    for (const PlayerFrame& frame : seen) {
        if (frame.generation != 1)
            continue; // the player's empty frame from before it had the item
        const bool inGap = frame.timelineTime >= 1.0 && frame.timelineTime < 2.0;
        sawTheGap = sawTheGap || inGap;
        if (inGap) {
            EXPECT_TRUE(frame.image.isNull()) << "a picture in the gap, at " << frame.timelineTime;
            EXPECT_FALSE(frame.sourceTime.has_value());
            continue;
        }
        ASSERT_TRUE(frame.sourceTime.has_value()) << "at " << frame.timelineTime << ", frame " << frame.serial;
        const double source = frame.timelineTime < 1.0 ? frame.timelineTime : frame.timelineTime - 1.0;
        EXPECT_NEAR(frame.sourceTime->seconds(), source, 1.0 / fixtureFps + 1e-6) << "at " << frame.timelineTime;
        EXPECT_EQ(test::shownFrameNumber(frame.image), int(std::lround(frame.sourceTime->seconds() * fixtureFps)));
    }
    EXPECT_TRUE(sawTheGap);
    ASSERT_FALSE(seen.empty());
    EXPECT_GE(seen.back().timelineTime, 2.0);
}

TEST_F(CompositionPlayerTest, ConsumersShareOnePictureScaledToTheLargestOfThem)
{
    m_player->replaceCurrentItem(wholeFile(), 1);
    const auto small = m_player->addFrameConsumer(QSize(60, 60), [] {});
    ASSERT_EQ(shownAfterSeek(2.0), 120);
    // The stored picture is 240 x 32; the largest box (480 x 64) doesn't ask for more than that.
    EXPECT_EQ(m_player->currentFrame().image.size(), QSize(240, 32));

    m_player->removeFrameConsumer(m_consumer);
    ASSERT_TRUE(waitFor([&] { return m_player->currentFrame().image.size() == QSize(60, 8); }));
    EXPECT_EQ(test::shownFrameNumber(m_player->currentFrame().image), 120);
    // Every reader of the frame holds the same pixels.
    EXPECT_EQ(m_player->currentFrame().image.constBits(), m_player->currentFrame().image.constBits());
    m_player->removeFrameConsumer(small);
}

TEST_F(CompositionPlayerTest, ALongSeekShowsWhereItGotToWhenNothingWasShownForAWhile)
{
    auto clock = std::make_shared<ManualClock>();
    auto player = makeCompositionPlayer(CompositionPlayerOptions{clock, 2});
    player->addFrameConsumer(previewBox, [] {});
    player->replaceCurrentItem(wholeFile(), 1);
    bool done = false;
    player->seek(at(0), exact, exact, [&](bool) { done = true; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    // The seek may report before its picture is counted as shown.
    ASSERT_TRUE(waitFor([&] { return player->statistics().framesPresented >= 1; }));
    const auto before = player->statistics().framesPresented;

    // A second without a new picture, then a seek far from its key frame (3.9 s: 114 frames after the
    // one at 2 s). The key frame shows as soon as it is decoded, then the picture sought.
    clock->now = clock->now + 1.0;
    done = false;
    player->seek(at(3.9), exact, exact, [&](bool finished) { done = finished; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(player->statistics().framesPresented - before, 2);
    EXPECT_EQ(test::shownFrameNumber(player->currentFrame().image), 234);

    // Shown a moment ago: a seek shows only its picture.
    done = false;
    player->seek(at(7.9), exact, exact, [&](bool finished) { done = finished; });
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_EQ(player->statistics().framesPresented - before, 3);
}

TEST_F(CompositionPlayerTest, ANewItemAtThePlayheadWhilePausedShowsItsPictureThere)
{
    m_player->replaceCurrentItem(wholeFile(), 1);
    ASSERT_EQ(shownAfterSeek(5.0), 300);
    std::optional<double> replacedAt;
    m_player->replaceCurrentItemAtPlayhead(twoSecondsLater(), 2, [&](double time) { replacedAt = time; });
    ASSERT_TRUE(waitFor([&] { return replacedAt.has_value(); }));
    EXPECT_EQ(*replacedAt, 5.0);
    const PlayerFrame frame = m_player->currentFrame();
    EXPECT_EQ(test::shownFrameNumber(frame.image), 420);
    EXPECT_EQ(frame.generation, 2u);
    EXPECT_EQ(frame.timelineTime, 5.0);
    EXPECT_EQ(m_player->rate(), 0.0f);
}

// While playing, the old item plays on until the new one is ready, then they change over: playback
// never stops, and every picture says which item, timeline instant and file instant it shows.
TEST_F(CompositionPlayerTest, ANewItemAtThePlayheadWhilePlayingTakesOverWithoutStopping)
{
    struct Case {
        const char* what;
        CompositionPlayer::Item next;
        double offset; // file seconds ahead of the timeline under the new item
    };
    EditedComposition shorter(s_video); // the same instants, a shorter timeline
    shorter.appendMedia(at(0), at(18), ticks(18));
    const Case cases[] = {
        {"the playhead's picture moves", twoSecondsLater(), 2.0},
        {"the playhead's picture stays", std::make_shared<const EditedComposition>(shorter), 0.0},
    };
    std::uint64_t generation = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_player->replaceCurrentItem(wholeFile(), ++generation);
        const std::uint64_t old = generation;
        ASSERT_EQ(shownAfterSeek(5.0), 300);
        std::vector<PlayerFrame> seen;
        const auto watching = m_player->addFrameConsumer(previewBox, [&] { seen.push_back(m_player->currentFrame()); });
        m_player->setRate(1);
        ASSERT_TRUE(waitFor([&] { return m_player->currentTime() > 5.3; }));
        std::optional<double> replacedAt;
        const std::uint64_t next = ++generation;
        m_player->replaceCurrentItemAtPlayhead(c.next, next, [&](double time) { replacedAt = time; });
        ASSERT_TRUE(waitFor([&] { return replacedAt.has_value(); }));
        EXPECT_GE(*replacedAt, 5.3);
        ASSERT_TRUE(waitFor([&] { return std::ranges::count_if(seen, [&](const auto& f) { return f.generation == next; }) >= 5; }));
        EXPECT_EQ(m_player->rate(), 1.0f);
        EXPECT_EQ(m_player->currentItem(), c.next);
        m_player->pause();
        m_player->removeFrameConsumer(watching);

        double lastTimeline = 0;
        for (const PlayerFrame& frame : seen) {
            ASSERT_TRUE(frame.generation == old || frame.generation == next) << frame.generation;
            const double offset = frame.generation == next ? c.offset : 0.0;
            // The picture on screen at an instant is the last one that began at or before it.
            EXPECT_EQ(test::shownFrameNumber(frame.image), int(std::floor((frame.timelineTime + offset) * fixtureFps + 1e-6)))
                << "at " << frame.timelineTime;
            EXPECT_NEAR(frame.sourceTime->seconds(), frame.timelineTime + offset, 1.0 / fixtureFps);
            EXPECT_GE(frame.timelineTime, lastTimeline);
            lastTimeline = frame.timelineTime;
        }
    }
}

// While playing, a new item takes over as soon as its picture at the playhead is decoded: that
// picture shows from where its frame starts (here before the playhead), so nothing waits for the
// clock. The clock stands still half a frame into a picture while the item is decoded, so the
// decoder's pace can't change what is due.
TEST_F(CompositionPlayerTest, ANewItemAtThePlayheadTakesOverOnceItsPictureThereIsDecoded)
{
    auto clock = std::make_shared<ManualClock>();
    std::vector<int> shown;
    auto player = playerRecordingNumbers(clock, shown);
    ASSERT_TRUE(playWholeFileFrom(*player, 5.0));
    const double start = clock->now;
    for (int frame = 301; frame <= 318; ++frame) {
        clock->now = start + (frame - 300 + 0.5) / fixtureFps;
        ASSERT_TRUE(waitFor([&] { return !shown.empty() && shown.back() >= frame; })) << "frame " << frame;
    }
    const double given = player->currentTime();
    std::optional<double> replacedAt;
    player->replaceCurrentItemAtPlayhead(twoSecondsLater(), 2, [&](double time) { replacedAt = time; });
    ASSERT_TRUE(waitFor([&] { return replacedAt.has_value(); }));
    // The same instant, to the last bit or two: the picture on screen's time and the clock's are
    // worked out differently, and the change never goes back from the picture shown.
    EXPECT_DOUBLE_EQ(*replacedAt, given);
    EXPECT_DOUBLE_EQ(player->currentTime(), given);
    // The new item's picture there: its file runs 2 s ahead of the timeline.
    ASSERT_TRUE(waitFor([&] { return shown.back() >= 420; }));
    EXPECT_EQ(shown.back(), 438);
    EXPECT_EQ(player->currentFrame().generation, 2u);
    EXPECT_DOUBLE_EQ(player->currentFrame().timelineTime, given);

    // Playback goes on from it.
    clock->now = clock->now + 1.0 / fixtureFps;
    ASSERT_TRUE(waitFor([&] { return shown.back() >= 439; }));
    EXPECT_EQ(shown.back(), 439);
    player->pause();
}

// A change given while another is still made ready replaces it: the later item takes over, and only
// its caller hears of it.
TEST_F(CompositionPlayerTest, ANewItemAtThePlayheadReplacesOneStillMadeReady)
{
    auto clock = std::make_shared<ManualClock>();
    std::vector<int> shown;
    auto player = playerRecordingNumbers(clock, shown);
    ASSERT_TRUE(playWholeFileFrom(*player, 5.0));
    const double given = player->currentTime();
    EditedComposition fourSecondsLater(s_video);
    fourSecondsLater.appendMedia(at(4), at(20), ticks(16));
    int firstCalls = 0;
    std::optional<double> replacedAt;
    player->replaceCurrentItemAtPlayhead(twoSecondsLater(), 2, [&](double) { ++firstCalls; });
    player->replaceCurrentItemAtPlayhead(std::make_shared<const EditedComposition>(fourSecondsLater), 3,
                                         [&](double time) { replacedAt = time; });
    ASSERT_TRUE(waitFor([&] { return replacedAt.has_value(); }));
    EXPECT_DOUBLE_EQ(*replacedAt, given);
    ASSERT_TRUE(waitFor([&] { return !shown.empty() && shown.back() >= 540; }));
    EXPECT_EQ(shown.back(), 540);
    EXPECT_EQ(player->currentFrame().generation, 3u);
    EXPECT_EQ(firstCalls, 0);
    player->pause();
}

TEST_F(CompositionPlayerTest, MissingFileIsReportedAndSeeksStillComplete)
{
    auto missing = std::make_shared<const EditedComposition>(
        EditedComposition::wholeFile(s_fixtures->folder() / "gone.mov", at(0), at(5)));
    m_player->replaceCurrentItem(missing, 1);
    EXPECT_EQ(shownAfterSeek(1.0), -2);
    EXPECT_EQ(m_player->itemError(), MediaError::fileMissing);

    m_player->replaceCurrentItem(wholeFile(), 1);
    EXPECT_EQ(shownAfterSeek(1.0), 60);
    EXPECT_EQ(m_player->itemError(), std::nullopt);
}

} // namespace
} // namespace pal
