// A project played through the session's sound server, heard on the monitor of its null sink: the
// recorded sound of the screen recording and the click sound of a recorded click come out together,
// the click where the recording has it.
#include "editor/audio/EditorPlaybackFollowers.h"
#include "editor/audio/OverlayMoviePlayer.h"
#include "editor/audio/PlaybackFixtures.h"
#include "platform/media/MediaFixtures.h"
#include "project/PieceFixtures.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

namespace pal {
namespace {

using Clock = std::chrono::steady_clock;
using fixtures::piece;

constexpr double markerSeconds = 0.5; // a tone on the left channel of the recorded sound
constexpr double clickSeconds = 1.5;  // the recorded click

// Recording from the sink's monitor, in stereo, from the moment it is made.
class MonitorRecording {
public:
    MonitorRecording()
    {
        const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, 2};
        pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                                  std::uint32_t(pa_usec_to_bytes(5000, &sampleFormat))};
        int error = 0;
        m_stream = pa_simple_new(nullptr, "pallastrome-test", PA_STREAM_RECORD, "pallastrome_null.monitor", "monitor",
                                 &sampleFormat, nullptr, &attributes, &error);
        if (!m_stream)
            m_error = pa_strerror(error);
    }
    ~MonitorRecording() { stop(); }
    bool isOpen() const { return m_stream != nullptr; }
    const std::string& error() const { return m_error; }

    void start()
    {
        m_reader = std::jthread([this](std::stop_token stop) {
            std::vector<float> piece(audioOutputSampleRate / 100 * 2);
            int error = 0;
            while (!stop.stop_requested()) {
                if (pa_simple_read(m_stream, piece.data(), piece.size() * sizeof(float), &error) < 0)
                    return;
                m_samples.insert(m_samples.end(), piece.begin(), piece.end());
            }
        });
    }
    void stop()
    {
        m_reader = {};
        if (m_stream)
            pa_simple_free(m_stream);
        m_stream = nullptr;
    }
    // Interleaved stereo; read only after stop().
    const std::vector<float>& samples() const { return m_samples; }

private:
    pa_simple* m_stream = nullptr;
    std::string m_error;
    std::vector<float> m_samples;
    std::jthread m_reader;
};

// The first frame at or after `from` where the channel goes above the level.
std::optional<std::size_t> onset(const std::vector<float>& stereo, int channel, float level, std::size_t from = 0)
{
    for (std::size_t frame = from; frame < stereo.size() / 2; ++frame)
        if (std::abs(stereo[2 * frame + std::size_t(channel)]) > level)
            return frame;
    return std::nullopt;
}

TEST(PlaybackOnTheSoundServer, TheClickSoundsWhereTheRecordingHasIt)
{
    auto output = AudioOutput::create(AudioOutput::Backend::pulseAudio);
    ASSERT_EQ(output->backend(), AudioOutput::Backend::pulseAudio) << "runs under scripts/test-session";

    // The package: 3 s of recorded system sound, silent but for a 50 ms tone on the left at 0.5 s.
    test::MediaFixtures media;
    const auto sound = media.make(
        "system-audio.wav",
        {"-f", "lavfi", "-i",
         QString("aevalsrc='if(between(t,%1,%2),0.8*sin(2*PI*1000*t),0)|0':s=48000:d=3").arg(markerSeconds).arg(markerSeconds + 0.05),
         "-c:a", "pcm_f32le"});
    ASSERT_FALSE(sound.empty());

    testing::TestPlaybackContext context;
    context.package = media.folder();
    context.output = output.get();
    context.recordingLength = 3;
    context.project_.trimRange = {0, 3};
    context.project_.clipSegments = std::vector{piece(1, 0, 3, 0)};
    context.project_.cursor.clickSoundOption = ClickSoundOption::classic;
    context.project_.cursor.clickSoundVolume = 1.0;
    AudioTrack system;
    system.id = Uuid::random();
    system.kind = AudioTrackKind::system;
    system.mediaPath = "system-audio.wav";
    system.isDetached = false;
    context.project_.audioTracks = std::vector{system};

    LiveClickSoundPlayer clicks(*output);
    clicks.preload(ClickSoundOption::classic); // as the editor does when it opens the project
    LiveKeySoundPlayer keys(*output);
    LiveEditorSoundEffects effects(clicks, keys);
    EditorPlaybackFollowers followers(context, soundOutputTrackPlayers(*output), OverlayMoviePlayer::factory(), effects,
                                      {clickSeconds}, {});
    followers.audio().syncAudioTrackPlayers();
    ASSERT_TRUE(testing::processEventsUntil([&] { return followers.audio().analysis().runningTrackIDs().empty(); }));
    ASSERT_DOUBLE_EQ(followers.audio().analysis().assetDurations().at(system.id), 3);
    followers.jump(0, 0);

    // An idle null sink finishes a long idle block before it runs at the stream's latency.
    for (int i = 0; i < 500; ++i) {
        const auto before = output->framesRendered();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (output->framesRendered() - before >= audioOutputSampleRate / 100)
            break;
    }
    MonitorRecording monitor;
    ASSERT_TRUE(monitor.isOpen()) << monitor.error();
    monitor.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    // Play, with the editor's 30 Hz tick on a steady clock.
    context.playing = true;
    const auto started = Clock::now();
    followers.play(0);
    for (auto next = started; context.time < 2.5; next += std::chrono::microseconds(33333)) {
        std::this_thread::sleep_until(next);
        context.time = std::chrono::duration<double>(Clock::now() - started).count();
        followers.tick(context.time);
    }
    followers.pause(context.time);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    monitor.stop();

    // The tone is on the left alone; the click sound is on both sides.
    const auto& heard = monitor.samples();
    const auto click = onset(heard, 1, 0.05f);
    ASSERT_TRUE(click.has_value()) << "the click never reached the sink";
    const auto marker = onset(heard, 0, 0.3f);
    ASSERT_TRUE(marker.has_value()) << "the recorded sound never reached the sink";
    ASSERT_LT(*marker, *click);
    const double apart = double(*click - *marker) / audioOutputSampleRate;
    std::printf("click heard %.1f ms after the recording's tone (expected %.1f ms)\n", apart * 1000,
                (clickSeconds - markerSeconds) * 1000);
    EXPECT_NEAR(apart, clickSeconds - markerSeconds, 0.05);
}

} // namespace
} // namespace pal
