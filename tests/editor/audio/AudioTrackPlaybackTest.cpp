#include "editor/audio/AudioTrackPlayback.h"

#include "audio/AudioTestPieces.h"
#include "editor/audio/PlaybackFixtures.h"
#include "project/PieceFixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>

namespace pal {
namespace {

using fixtures::piece;
using testing::processEventsUntil;
using testing::TestPlaybackContext;
using testing::TrackPlayerRecorder;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

AudioClip clip(double timelineStart, double timelineEnd, double sourceStart, bool loops = false)
{
    AudioClip c = audio_test::clip(timelineStart, timelineEnd, sourceStart);
    c.loops = loops;
    return c;
}

AudioTrack track(std::string mediaPath, AudioTrackKind kind, AudioTrackRole role, AudioTimeBase timeBase,
                 std::vector<AudioClip> clips)
{
    AudioTrack t = audio_test::track(timeBase, std::move(clips));
    t.mediaPath = std::move(mediaPath);
    t.kind = kind;
    t.role = role;
    return t;
}

// Speech for the first 5 s of a 10 s file, then near silence.
AudioActivityEnvelope speechThenQuiet()
{
    std::vector<float> rms(200, 0.001f);
    std::fill(rms.begin(), rms.begin() + 100, 0.2f);
    return AudioActivityEnvelope::fromRms(std::move(rms));
}

// What the analyser was asked, and what it answers: a fixed duration per file name, peaks and an
// envelope as asked; "broken" files fail. A gate holds answers back until the test opens it.
struct AnalyzerStub {
    struct Call {
        std::string file;
        bool waveform = false;
        bool activity = false;
    };
    std::mutex lock;
    std::vector<Call> calls;
    std::map<std::string, double> durations;
    std::atomic<bool> open = true;
    std::atomic<int> finished = 0;

    AudioTrackAnalysis::Analyzer analyzer()
    {
        return [this](const std::filesystem::path& file,
                      const AudioAnalysisOptions& options) -> std::expected<AudioFileAnalysis, MediaError> {
            double duration = 0;
            {
                const std::scoped_lock guard(lock);
                calls.push_back({file.filename().string(), options.peakCount.has_value(), options.includesActivity});
                duration = durations.contains(file.filename().string()) ? durations[file.filename().string()] : 10;
            }
            while (!open && !options.stopToken.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++finished;
            if (options.stopToken.stop_requested())
                return std::unexpected(MediaError::cancelled);
            if (file.filename().string().starts_with("broken"))
                return std::unexpected(MediaError::notMedia);
            AudioFileAnalysis result;
            result.duration = duration;
            if (options.peakCount)
                result.peaks = std::vector<float>(std::size_t(*options.peakCount), 0.5f);
            if (options.includesActivity)
                result.activity = speechThenQuiet();
            return result;
        };
    }
    // Analyses of earlier requests may still be reading the durations.
    void setDuration(const std::string& file, double seconds)
    {
        const std::scoped_lock guard(lock);
        durations[file] = seconds;
    }
    std::vector<Call> callsSoFar()
    {
        const std::scoped_lock guard(lock);
        return calls;
    }
};

class AudioTrackPlaybackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        context.package = folder.path().toStdString();
        context.project_.trimRange = {0, 20};
        context.project_.clipSegments = std::vector{piece(1, 0, 20, 0)};
        context.recordingLength = 20;
    }
    void makeFile(const std::string& name) { std::ofstream(context.package / name) << "sound"; }
    AudioTrack& addTrack(AudioTrack t)
    {
        makeFile(t.mediaPath);
        context.project_.audioTracks.push_back(std::move(t));
        return context.project_.audioTracks.edit().back();
    }
    // Syncs and waits until every analysis has published.
    void syncAndSettle()
    {
        playback.syncAudioTrackPlayers();
        ASSERT_TRUE(processEventsUntil([&] { return playback.analysis().runningTrackIDs().empty(); }));
    }
    const AudioTrack& trackAt(std::size_t i) { return std::as_const(context.project_.audioTracks)[i]; }

    QTemporaryDir folder;
    TestPlaybackContext context;
    TrackPlayerRecorder players;
    AnalyzerStub analyzer;
    AudioTrackPlayback playback{context, players.factory(), analyzer.analyzer()};
};

TEST(AudioTrackPlaybackGain, MovesTowardsTheTargetByTheShareOfOneTick)
{
    const double releaseStep = 1 - std::pow(0.01, 1.0 / 15); // 0.5 s at 30 ticks: 99% in 15 ticks
    struct Case {
        const char* what;
        double current, target, attack, release;
        int fps;
        double expected;
    };
    const Case cases[] = {
        {"release 0.5 s at 30 Hz", 0.2, 1.0, 0.1, 0.5, 30, 0.2 + 0.8 * releaseStep},
        {"attack while the gain goes down", 1.0, 0.2, 0.5, 2.0, 30, 1.0 - 0.8 * releaseStep},
        {"attack 0 jumps", 1.0, 0.2, 0.0, 0.5, 30, 0.2},
        {"release below 0 jumps", 0.2, 1.0, 0.1, -1, 30, 1.0},
        {"0 ticks a second count as one", 0.2, 1.0, 0.1, 0.5, 0, 0.2 + 0.8 * (1 - std::pow(0.01, 2.0))},
        {"1 tick a second", 0.2, 1.0, 0.1, 0.5, 1, 0.2 + 0.8 * (1 - std::pow(0.01, 2.0))},
        {"at the target it stays", 0.4, 0.4, 0.1, 0.5, 30, 0.4},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AudioTrackPlayback::smoothedGain(c.current, c.target, c.attack, c.release, c.fps), c.expected, 1e-12)
            << c.what;
    EXPECT_NEAR(releaseStep, 0.264, 0.001);
}

TEST_F(AudioTrackPlaybackTest, PlacesEachPlayerInItsFileAndSeeksOnlyWhenForcedOrDrifted)
{
    // One output-locked piece at timeline 2-12 from file second 1; a looping 10 s piece over a 4 s file;
    // a piece longer than its 3 s file.
    analyzer.durations = {{"a.wav", 20}, {"loop.wav", 4}, {"short.wav", 3}};
    addTrack(track("a.wav", AudioTrackKind::imported, AudioTrackRole::program, AudioTimeBase::outputLocked,
                   {clip(2, 12, 1)}));
    addTrack(track("loop.wav", AudioTrackKind::library, AudioTrackRole::program, AudioTimeBase::outputLocked,
                   {clip(0, 10, 0, true)}));
    addTrack(track("short.wav", AudioTrackKind::imported, AudioTrackRole::program, AudioTimeBase::outputLocked,
                   {clip(0, 10, 0)}));
    syncAndSettle();
    ASSERT_EQ(players.made.size(), 3u);
    auto& plain = *players.made[0];
    auto& looping = *players.made[1];
    auto& shortFile = *players.made[2];

    playback.updateAudioPlayback(9, true);
    EXPECT_DOUBLE_EQ(plain.seeks.back(), 8);
    EXPECT_DOUBLE_EQ(looping.seeks.back(), 1) << "9 s into a loop over a 4 s file";
    EXPECT_DOUBLE_EQ(shortFile.seeks.back(), 3) << "holds at the end of a file shorter than its piece";

    // The drift test: the player says where it is; only more than 15 ms off moves it.
    struct Case {
        const char* what;
        double playerTime;
        bool force;
        bool seeks;
    };
    const Case cases[] = {
        {"10 ms ahead plays on", 8.01, false, false},
        {"10 ms behind plays on", 7.99, false, false},
        {"20 ms ahead is sought", 8.02, false, true},
        {"20 ms behind is sought", 7.98, false, true},
        {"a time that is not a number is sought", nan, false, true},
        {"forced", 8.0, true, true},
    };
    for (const Case& c : cases) {
        plain.time = c.playerTime;
        const auto before = plain.seeks.size();
        playback.updateAudioPlayback(9, c.force);
        EXPECT_EQ(plain.seeks.size() > before, c.seeks) << c.what;
        if (c.seeks) {
            EXPECT_DOUBLE_EQ(plain.seeks.back(), 8) << c.what;
        }
    }
}

TEST_F(AudioTrackPlaybackTest, OutsideItsPiecesOrInAGapATrackRunsOnSilently)
{
    // The Clip track shows source 0-5, then a 2 s gap, then source 5-10.
    context.project_.trimRange = {0, 10};
    context.project_.clipSegments = std::vector{piece(1, 0, 5, 0), piece(2, 5, 10, 7)};
    context.playing = true;
    addTrack(track("mic.wav", AudioTrackKind::microphone, AudioTrackRole::voice, AudioTimeBase::sourceLocked,
                   {clip(0, 10, 0)}));
    addTrack(track("music.wav", AudioTrackKind::imported, AudioTrackRole::music, AudioTimeBase::outputLocked,
                   {clip(8, 9, 0)}));
    syncAndSettle();
    auto& mic = *players.made[0];
    auto& music = *players.made[1];

    playback.updateAudioPlayback(2, true);
    EXPECT_GT(mic.volume, 0);
    EXPECT_FLOAT_EQ(music.volume, 0) << "before the music's piece";

    mic.volume = 1;
    const auto seeks = mic.seeks.size();
    playback.updateAudioPlayback(6, false);
    EXPECT_FLOAT_EQ(mic.volume, 0) << "a captured track is silent in a gap";
    EXPECT_EQ(mic.seeks.size(), seeks) << "and not sought";
    EXPECT_EQ(mic.pauses, 0) << "nor paused";

    // After the gap it plays source 5 + 1 at timeline 8; the drift test brings it there.
    playback.updateAudioPlayback(8, false);
    EXPECT_DOUBLE_EQ(mic.seeks.back(), 6);
    EXPECT_GT(music.volume, 0);
}

TEST_F(AudioTrackPlaybackTest, RatesFollowTheSpeedAndTheClipPieceWhilePlayingOnly)
{
    // Source 0-10 at double speed: timeline 0-5.
    context.project_.trimRange = {0, 10};
    context.project_.clipSegments = std::vector{piece(1, 0, 10, 0, 2)};
    addTrack(track("system.wav", AudioTrackKind::system, AudioTrackRole::program, AudioTimeBase::sourceLocked,
                   {clip(0, 10, 0)}));
    addTrack(track("music.wav", AudioTrackKind::imported, AudioTrackRole::music, AudioTimeBase::outputLocked,
                   {clip(0, 10, 0)}));
    syncAndSettle();
    auto& captured = *players.made[0];
    auto& music = *players.made[1];

    playback.updateAudioPlayback(1, true);
    EXPECT_FALSE(captured.rate.has_value()) << "paused players stay paused";
    EXPECT_DOUBLE_EQ(captured.seeks.back(), 2) << "one timeline second is two source seconds";

    context.playing = true;
    context.rate = 4;
    playback.updateAudioPlayback(1, false);
    EXPECT_DOUBLE_EQ(*captured.rate, 8) << "speed 4 of a piece at speed 2";
    EXPECT_DOUBLE_EQ(*music.rate, 4);
}

TEST_F(AudioTrackPlaybackTest, MusicIsLoweredUnderSpeechAndTheMicrophoneEnhanced)
{
    context.project_.audioDuckingSettings.attack = 0;
    context.project_.audioDuckingSettings.release = 0.5;
    auto& voice = addTrack(track("voice.wav", AudioTrackKind::microphone, AudioTrackRole::voice,
                                 AudioTimeBase::outputLocked, {clip(0, 5, 0)}));
    voice.microphoneEnhancement = MicrophoneEnhancementSettings{true, false};
    addTrack(track("music.wav", AudioTrackKind::imported, AudioTrackRole::music, AudioTimeBase::outputLocked,
                   {clip(0, 10, 0)}));
    syncAndSettle();
    auto& mic = *players.made[0];
    auto& music = *players.made[1];

    // The stub's envelope speaks through the voice piece.
    const double lowered = std::pow(10.0, context.project_.audioDuckingSettings.reductionDB / 20);
    playback.updateAudioPlayback(1, false);
    EXPECT_NEAR(playback.appliedDuckingGain(), lowered, 1e-9) << "attack 0 jumps";
    EXPECT_NEAR(music.volume, lowered, 1e-6);
    EXPECT_NEAR(mic.volume, 0.158 / speechThenQuiet().speechReference, 1e-6) << "normalised";

    // After the speech the music comes back over the release time, a share per call.
    playback.updateAudioPlayback(6, false);
    EXPECT_NEAR(playback.appliedDuckingGain(), lowered + (1 - lowered) * (1 - std::pow(0.01, 1.0 / 15)), 1e-9);
    EXPECT_FLOAT_EQ(mic.volume, 0);
}

TEST_F(AudioTrackPlaybackTest, AMissingFileHasNoPlayerUntilItAppears)
{
    context.project_.audioTracks.push_back(
        track("later.wav", AudioTrackKind::imported, AudioTrackRole::program, AudioTimeBase::outputLocked, {}));
    const Uuid id = trackAt(0).id;
    playback.syncAudioTrackPlayers();
    EXPECT_EQ(playback.player(id), nullptr);
    EXPECT_EQ(playback.analysis().trackErrors().at(id), "Audio file is missing");
    EXPECT_TRUE(analyzer.callsSoFar().empty()) << "nothing to analyse";

    makeFile("later.wav");
    syncAndSettle();
    EXPECT_NE(playback.player(id), nullptr);
    EXPECT_FALSE(playback.analysis().trackErrors().contains(id)) << "the analysis gave a duration";
    EXPECT_DOUBLE_EQ(playback.analysis().assetDurations().at(id), 10);
}

TEST_F(AudioTrackPlaybackTest, ANameLeadingOutOfThePackageIsNeverOpened)
{
    context.project_.audioTracks.push_back(
        track("../outside.wav", AudioTrackKind::imported, AudioTrackRole::program, AudioTimeBase::outputLocked, {}));
    std::ofstream(context.package.parent_path() / "outside.wav") << "sound";
    playback.syncAudioTrackPlayers();
    EXPECT_TRUE(players.made.empty());
    EXPECT_EQ(playback.analysis().trackErrors().at(trackAt(0).id), "Audio file is missing");
    std::filesystem::remove(context.package.parent_path() / "outside.wav");
}

TEST_F(AudioTrackPlaybackTest, ANewFileGivesTheTrackAFreshPlayerAndAnalysis)
{
    addTrack(track("first.wav", AudioTrackKind::microphone, AudioTrackRole::voice, AudioTimeBase::outputLocked, {}));
    const Uuid id = trackAt(0).id;
    syncAndSettle();
    ASSERT_EQ(players.made.size(), 1u);
    ASSERT_TRUE(playback.analysis().voiceActivity().contains(id));

    makeFile("second.wav");
    context.project_.audioTracks.edit()[0].mediaPath = "second.wav";
    analyzer.open = false;
    playback.syncAudioTrackPlayers();
    EXPECT_FALSE(players.made[0]->alive);
    EXPECT_EQ(players.made[0]->pauses, 1) << "paused before it was dropped";
    for (const bool known : {playback.analysis().waveformPeaks().contains(id),
                             playback.analysis().assetDurations().contains(id),
                             playback.analysis().voiceActivity().contains(id)})
        EXPECT_FALSE(known) << "the old file's results are forgotten";
    ASSERT_EQ(players.made.size(), 2u);
    EXPECT_EQ(players.made[1]->file.filename(), "second.wav");
    analyzer.open = true;
    ASSERT_TRUE(processEventsUntil([&] { return playback.analysis().runningTrackIDs().empty(); }));
    const auto calls = analyzer.callsSoFar();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].file, "second.wav");
    EXPECT_TRUE(calls[1].waveform && calls[1].activity);

    // Removing the track drops everything it had.
    context.project_.audioTracks = std::vector<AudioTrack>{};
    playback.syncAudioTrackPlayers();
    EXPECT_EQ(playback.playerCount(), 0u);
    EXPECT_FALSE(playback.analysis().waveformPeaks().contains(id));
}

TEST_F(AudioTrackPlaybackTest, AnalysesAskOnlyForWhatIsStillUnknown)
{
    addTrack(track("music.wav", AudioTrackKind::imported, AudioTrackRole::music, AudioTimeBase::outputLocked, {}));
    addTrack(track("system.wav", AudioTrackKind::system, AudioTrackRole::voice, AudioTimeBase::sourceLocked, {}));
    addTrack(track("mic.wav", AudioTrackKind::microphone, AudioTrackRole::program, AudioTimeBase::sourceLocked, {}));
    const Uuid music = trackAt(0).id;
    analyzer.open = false;
    playback.syncAudioTrackPlayers();
    playback.syncAudioTrackPlayers();
    EXPECT_EQ(playback.analysis().startedCount(), 3) << "an identical request while one runs starts nothing";
    analyzer.open = true;
    ASSERT_TRUE(processEventsUntil([&] { return playback.analysis().runningTrackIDs().empty(); }));

    const auto& results = playback.analysis();
    EXPECT_EQ(results.waveformPeaks().at(music).size(), 400u);
    EXPECT_FALSE(results.voiceActivity().contains(music)) << "music gets no envelope";
    EXPECT_TRUE(results.voiceActivity().contains(trackAt(1).id)) << "a voice track does";
    EXPECT_TRUE(results.voiceActivity().contains(trackAt(2).id)) << "a microphone does whatever its role";

    // Music becomes voice: only the envelope is missing, and the duration comes again.
    context.project_.audioTracks.edit()[0].role = AudioTrackRole::voice;
    analyzer.setDuration("music.wav", 12);
    syncAndSettle();
    const auto calls = analyzer.callsSoFar();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[3].file, "music.wav");
    EXPECT_FALSE(calls[3].waveform);
    EXPECT_TRUE(calls[3].activity);
    EXPECT_DOUBLE_EQ(results.assetDurations().at(music), 12);
    EXPECT_TRUE(results.voiceActivity().contains(music));
}

TEST_F(AudioTrackPlaybackTest, FailedAndLateAnalysesPublishOnlyWhatHolds)
{
    addTrack(track("broken.wav", AudioTrackKind::microphone, AudioTrackRole::voice, AudioTimeBase::outputLocked, {}));
    addTrack(track("empty.wav", AudioTrackKind::imported, AudioTrackRole::music, AudioTimeBase::outputLocked, {}));
    analyzer.setDuration("empty.wav", 0);
    syncAndSettle();
    const auto& results = playback.analysis();
    const Uuid broken = trackAt(0).id;
    const Uuid empty = trackAt(1).id;
    EXPECT_TRUE(results.waveformPeaks().at(broken).empty());
    EXPECT_TRUE(results.voiceActivity().at(broken).isEmpty());
    EXPECT_FALSE(results.trackErrors().contains(broken)) << "an unreadable file shows no message";
    EXPECT_FALSE(results.assetDurations().contains(broken));
    EXPECT_EQ(results.trackErrors().at(empty), "Audio duration is unavailable");
    EXPECT_EQ(results.waveformPeaks().at(empty).size(), 400u) << "its peaks still count";
    playback.syncAudioTrackPlayers();
    EXPECT_EQ(analyzer.callsSoFar().size(), 2u) << "a failed file is not tried again";

    // A result that arrives after its track moved to another file changes nothing.
    addTrack(track("slow.wav", AudioTrackKind::imported, AudioTrackRole::music, AudioTimeBase::outputLocked, {}));
    analyzer.open = false;
    playback.syncAudioTrackPlayers();
    makeFile("other.wav");
    context.project_.audioTracks.edit()[2].mediaPath = "other.wav";
    const Uuid moved = trackAt(2).id;
    const int finishedBefore = analyzer.finished;
    analyzer.setDuration("other.wav", 7);
    playback.syncAudioTrackPlayers();
    analyzer.open = true;
    ASSERT_TRUE(processEventsUntil([&] { return analyzer.finished >= finishedBefore + 2 && results.runningTrackIDs().empty(); }));
    EXPECT_DOUBLE_EQ(results.assetDurations().at(moved), 7);
}

TEST_F(AudioTrackPlaybackTest, ThePrimaryWaveformIsTheMicrophoneFirstThenCapturedSound)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<AudioTrackKind, bool>> tracks; // kind, detached
        int primary; // index, or -1
    };
    const Case cases[] = {
        {"microphone listed after system audio", {{AudioTrackKind::system, false}, {AudioTrackKind::microphone, false}}, 1},
        {"a detached microphone never", {{AudioTrackKind::microphone, true}, {AudioTrackKind::device, false}}, 1},
        {"only imported and library sound", {{AudioTrackKind::imported, false}, {AudioTrackKind::library, false}}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlaybackContext local;
        local.package = context.package;
        local.project_ = context.project_;
        std::vector<AudioTrack> tracks;
        for (std::size_t i = 0; i < c.tracks.size(); ++i) {
            auto t = track("t" + std::to_string(i) + ".wav", std::get<0>(c.tracks[i]), AudioTrackRole::program,
                           AudioTimeBase::sourceLocked, {});
            t.isDetached = std::get<1>(c.tracks[i]);
            makeFile(t.mediaPath);
            tracks.push_back(t);
        }
        local.project_.audioTracks = tracks;
        // Peaks that tell the files apart.
        AnalyzerStub stub;
        AudioTrackPlayback localPlayback(local, players.factory(),
                                         [&stub](const std::filesystem::path& file, const AudioAnalysisOptions& options) {
                                             auto result = stub.analyzer()(file, options);
                                             if (result && result->peaks)
                                                 result->peaks->front() = float(file.filename().string()[1] - '0');
                                             return result;
                                         });
        localPlayback.syncAudioTrackPlayers();
        ASSERT_TRUE(processEventsUntil([&] { return localPlayback.analysis().runningTrackIDs().empty(); }));
        const auto& primary = localPlayback.analysis().primaryWaveform();
        if (c.primary < 0) {
            EXPECT_TRUE(primary.empty());
        } else {
            ASSERT_EQ(primary.size(), 400u);
            EXPECT_EQ(primary.front(), float(c.primary));
        }
    }
}

TEST_F(AudioTrackPlaybackTest, AfterTearDownNothingIsMadeOrPlayed)
{
    addTrack(track("a.wav", AudioTrackKind::imported, AudioTrackRole::program, AudioTimeBase::outputLocked, {}));
    analyzer.open = false;
    playback.syncAudioTrackPlayers();
    playback.tearDown();
    EXPECT_FALSE(players.made[0]->alive);
    EXPECT_TRUE(playback.analysis().runningTrackIDs().empty());
    playback.syncAudioTrackPlayers();
    EXPECT_EQ(players.made.size(), 1u);
    analyzer.open = true;
    // The cancelled decoding ends on its own thread; the stub it calls must outlive it.
    EXPECT_TRUE(processEventsUntil([&] { return analyzer.finished == 1; }));
    EXPECT_TRUE(playback.analysis().waveformPeaks().empty()) << "a cancelled analysis publishes nothing";
}

} // namespace
} // namespace pal
