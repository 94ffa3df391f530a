// System audio recorded beside a screen movie of the test run's display, from the sound of its
// null sink: tone players copied under different names stand for different applications, and this
// process plays a tone of its own, which is never recorded.
#include "capture/engines/ScreenCaptureSession.h"

#include "AudioTestSupport.h"
#include "platform/audio/AudioOutput.h"
#include "platform/media/MediaProbe.h"
#include "support/LogLines.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

using namespace std::chrono_literals;

constexpr int rate = SystemAudioStream::sampleRate;

// The test run's null sink renders the first two seconds after a player starts in one block, so a
// monitor hears nothing of a fresh player until then; later players join at once.
void letTheSpeakerSettle()
{
    std::this_thread::sleep_for(2500ms);
}

// A tone this process plays through its own sound output for as long as this lives.
class OwnTone {
public:
    explicit OwnTone(double hertz)
        : m_output(AudioOutput::create(AudioOutput::Backend::pulseAudio))
    {
        auto clip = std::make_shared<SoundClip>();
        for (int i = 0; i < rate * 20; ++i) {
            const float v = 0.3f * float(std::sin(2 * M_PI * hertz * i / rate));
            clip->samples.insert(clip->samples.end(), {v, v});
        }
        m_voice = m_output->makeVoice(clip);
        keepPlaying();
    }
    bool isOnTheSoundServer() const { return m_output->backend() == AudioOutput::Backend::pulseAudio; }
    // Starts the tone again if a stalled machine let it run out.
    void keepPlaying()
    {
        if (!m_voice->isPlaying())
            m_voice->play(1.0f);
    }

private:
    std::unique_ptr<AudioOutput> m_output;
    std::shared_ptr<AudioVoice> m_voice;
};

TEST(SystemAudioRecording, HoldsEveryApplicationOrOnlyTheChosenOnesButNeverThisProgramsSound)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    testing::TonePlayer appA(folder, "appA", 440, testing::TonePlayer::untilStopped);
    testing::TonePlayer appB(folder, "appB", 1000, testing::TonePlayer::untilStopped);
    ASSERT_TRUE(appA.waitUntilPlaying());
    ASSERT_TRUE(appB.waitUntilPlaying());
    OwnTone own(2500);
    ASSERT_TRUE(own.isOnTheSoundServer());
    letTheSpeakerSettle();

    struct Case {
        const char* what;
        SystemAudioSelection selection;
        std::vector<double> heard;
        std::vector<double> absent;
    };
    const std::vector<Case> cases = {
        {"all applications", SystemAudioAllApplications{}, {440, 1000}, {2500}},
        {"only appA", SystemAudioSelectedApplications{{"appA"}}, {440}, {1000, 2500}},
        {"appB and one not running", SystemAudioSelectedApplications{{"appB", "appZ"}}, {1000}, {440, 2500}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        own.keepPlaying();
        testing::ScreenRecording recording(c.selection);
        ASSERT_TRUE(recording.start());
        ASSERT_TRUE(recording.session.isRecordingSystemAudio());
        recording.recordUntil(1.5);
        const double recordedSeconds = (monotonicNow() - recording.waitForFirstFrame()).seconds();
        recording.stopCleanly();

        const auto info = probeMedia(recording.systemAudio);
        ASSERT_TRUE(info.has_value());
        ASSERT_EQ(info->audioTracks.size(), 1u);
        EXPECT_EQ(info->audioTracks[0].channelCount, 2);
        EXPECT_EQ(info->audioTracks[0].sampleRate, rate);
        // From the movie's first frame to the stop.
        EXPECT_NEAR(testing::durationSeconds(recording.systemAudio), recordedSeconds, 0.1);
        const auto sound = testing::decodeMono(recording.systemAudio, rate);
        // A 0.3 tone in both channels comes out near -10 dB.
        for (const double hertz : c.heard)
            EXPECT_GT(testing::levelAt(sound, rate, hertz, 0.1, 1.4), -16) << hertz << " Hz";
        for (const double hertz : c.absent)
            EXPECT_LT(testing::levelAt(sound, rate, hertz, 0.1, 1.4), -16 - 25) << hertz << " Hz";
    }
}

TEST(SystemAudioRecording, AChosenApplicationThatIsNotRunningLeavesTheRecordingWithoutIt)
{
    testing::LogLines log;
    testing::ScreenRecording recording(SystemAudioSelectedApplications{{"appZ"}});
    ASSERT_TRUE(recording.start());
    EXPECT_FALSE(recording.session.isRecordingSystemAudio());
    recording.waitForFirstFrame();
    std::this_thread::sleep_for(300ms);
    recording.stopCleanly();
    EXPECT_TRUE(log.lines().contains(
        "System audio capture unavailable, continuing without it: None of the chosen applications is running."))
        << log.lines().join('\n').toStdString();
    EXPECT_TRUE(std::filesystem::exists(recording.movie));
    EXPECT_FALSE(std::filesystem::exists(recording.systemAudio));
}

TEST(SystemAudioRecording, SoundLandsWhereTheMovieWasWhenItWasHeardAlsoFromAPlayerThatStartsLater)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    // A low hum already plays when the recording starts and goes on throughout; appA starts just
    // after the first frame, appB a second into the recording, each with a short high burst.
    testing::TonePlayer hum(folder, "hum", 200, testing::TonePlayer::untilStopped);
    ASSERT_TRUE(hum.waitUntilPlaying());
    letTheSpeakerSettle();

    testing::ScreenRecording recording(SystemAudioAllApplications{});
    ASSERT_TRUE(recording.start());
    recording.waitForFirstFrame();
    testing::TonePlayer appA(folder, "appA", 2000, 1.5, std::pair{0.3, 0.2});
    recording.recordUntil(1.0);
    testing::TonePlayer appB(folder, "appB", 3000, 1.5, std::pair{0.4, 0.2});
    const HostTime origin = recording.waitForFirstFrame();
    const auto firstBurst = appA.burstHeardAt();
    const auto secondBurst = appB.burstHeardAt();
    // A busy machine may start a player seconds late: the recording goes on until both bursts and
    // what follows them have sounded.
    const double lastBurstEnds = firstBurst && secondBurst ? (std::max(*firstBurst, *secondBurst) - origin).seconds() + 0.4 : 0;
    recording.recordUntil(std::max(2.5, lastBurstEnds));
    recording.stopCleanly();
    ASSERT_TRUE(firstBurst.has_value() && secondBurst.has_value());

    const auto sound = testing::decodeMono(recording.systemAudio, rate);
    struct Burst {
        double hertz;
        HostTime heard;
    };
    for (const Burst burst : {Burst{2000, *firstBurst}, Burst{3000, *secondBurst}}) {
        SCOPED_TRACE(burst.hertz);
        const double expected = (burst.heard - origin).seconds();
        ASSERT_GT(expected, 0.1);
        const auto onset = testing::onsetOf(sound, rate, burst.hertz);
        ASSERT_TRUE(onset.has_value());
        EXPECT_NEAR(*onset, expected, 0.030);
        EXPECT_GT(testing::levelAt(sound, rate, burst.hertz, expected + 0.05, expected + 0.15), -16);
    }
    EXPECT_LT(testing::levelAt(sound, rate, 3000, 0.0, 1.0), -50) << "nothing of appB before it started";
    EXPECT_GT(testing::levelAt(sound, rate, 200, 0.0, 2.4), -16) << "the hum throughout";
}

} // namespace
} // namespace pal
