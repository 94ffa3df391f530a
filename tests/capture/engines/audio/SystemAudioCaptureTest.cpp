// What other applications play on the test run's sound server (a null sink): tone players copied
// under different names stand for different applications; this process plays a tone of its own,
// which is never recorded.
#include "capture/engines/SystemAudioCapture.h"

#include "AudioTestSupport.h"
#include "platform/audio/AudioOutput.h"
#include "platform/media/MediaProbe.h"

#include <QCoroTask>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {

using namespace std::chrono_literals;

constexpr int rate = SystemAudioCapture::sampleRate;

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
        for (int i = 0; i < rate * 10; ++i) {
            const float v = 0.3f * float(std::sin(2 * M_PI * hertz * i / rate));
            clip->samples.insert(clip->samples.end(), {v, v});
        }
        m_voice = m_output->makeVoice(clip);
        m_voice->play(1.0f);
    }
    bool isOnTheSoundServer() const { return m_output->backend() == AudioOutput::Backend::pulseAudio; }

private:
    std::unique_ptr<AudioOutput> m_output;
    std::shared_ptr<AudioVoice> m_voice;
};

TEST(SystemAudioCapture, RecordsEveryApplicationOrOnlyTheChosenOnesButNeverItsOwnSound)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    testing::TonePlayer appA(folder, "appA", 440, 20);
    testing::TonePlayer appB(folder, "appB", 1000, 20);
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
        const auto file = folder / (std::string(c.what) + ".m4a");
        SystemAudioCapture capture;
        capture.setTimelineClock(std::make_shared<CaptureTimelineClock>());
        const auto started = QCoro::waitFor(capture.start(c.selection, file));
        ASSERT_TRUE(started.has_value()) << started.error().description;
        capture.setOrigin(monotonicNow());
        std::this_thread::sleep_for(1500ms);
        const auto stopped = QCoro::waitFor(capture.stop());
        ASSERT_TRUE(stopped.has_value()) << stopped.error().description;

        const auto info = probeMedia(file);
        ASSERT_TRUE(info.has_value());
        ASSERT_EQ(info->audioTracks.size(), 1u);
        EXPECT_EQ(info->audioTracks[0].channelCount, 2);
        EXPECT_EQ(info->audioTracks[0].sampleRate, rate);
        EXPECT_NEAR(testing::durationSeconds(file), 1.5, 0.1);
        const auto sound = testing::decodeMono(file, rate);
        // A 0.3 tone in both channels comes out near -10 dB.
        for (const double hertz : c.heard)
            EXPECT_GT(testing::levelAt(sound, rate, hertz, 0.2, 1.3), -16) << hertz << " Hz";
        for (const double hertz : c.absent)
            EXPECT_LT(testing::levelAt(sound, rate, hertz, 0.2, 1.3), -16 - 25) << hertz << " Hz";
    }
}

TEST(SystemAudioCapture, AChosenApplicationThatIsNotRunningLeavesNoFile)
{
    QTemporaryDir dir;
    const auto file = std::filesystem::path(dir.path().toStdString()) / "system-audio.m4a";
    SystemAudioCapture capture;
    const auto started = QCoro::waitFor(capture.start(SystemAudioSelectedApplications{{"appZ"}}, file));
    ASSERT_FALSE(started.has_value());
    EXPECT_TRUE(started.error().description.starts_with("sourceNoLongerAvailable")) << started.error().description;
    EXPECT_TRUE(QCoro::waitFor(capture.stop()).has_value());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(SystemAudioCapture, APlayerThatStartsDuringTheRecordingIsHeardWhenItPlays)
{
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const auto file = folder / "system-audio.m4a";
    // appA already plays when the recording starts, appB only starts a second into it.
    testing::TonePlayer appA(folder, "appA", 440, 6, std::pair{3.1, 0.2});
    ASSERT_TRUE(appA.waitUntilPlaying());
    letTheSpeakerSettle();

    SystemAudioCapture capture;
    capture.setTimelineClock(std::make_shared<CaptureTimelineClock>());
    ASSERT_TRUE(QCoro::waitFor(capture.start(SystemAudioAllApplications{}, file)).has_value());
    const HostTime origin = monotonicNow();
    capture.setOrigin(origin);
    const auto firstBurst = appA.burstHeardAt();
    ASSERT_TRUE(firstBurst.has_value());
    while (monotonicNow() < origin + HostTime::fromSeconds(1.0))
        std::this_thread::sleep_for(5ms);
    testing::TonePlayer appB(folder, "appB", 1000, 1.5, std::pair{0.4, 0.2});
    const auto secondBurst = appB.burstHeardAt();
    ASSERT_TRUE(secondBurst.has_value());
    while (monotonicNow() < origin + HostTime::fromSeconds(2.5))
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(QCoro::waitFor(capture.stop()).has_value());

    const auto sound = testing::decodeMono(file, rate);
    struct Burst {
        double hertz;
        HostTime heard;
    };
    for (const Burst burst : {Burst{440, *firstBurst}, Burst{1000, *secondBurst}}) {
        SCOPED_TRACE(burst.hertz);
        const double expected = (burst.heard - origin).seconds();
        const auto onset = testing::onsetOf(sound, rate, burst.hertz);
        ASSERT_TRUE(onset.has_value());
        EXPECT_NEAR(*onset, expected, 0.030);
        EXPECT_GT(testing::levelAt(sound, rate, burst.hertz, expected + 0.05, expected + 0.15), -16);
    }
    EXPECT_LT(testing::levelAt(sound, rate, 1000, 0.0, 1.0), -50) << "nothing of appB before it started";
}

} // namespace
} // namespace pal
