#include "platform/audio/AudioOutput.h"
#include "platform/audio/PulseAudioOutput.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <thread>

namespace pal {
namespace {

// Right is the left inverted unless `same` asks for both channels alike (a mono monitor hears L + R).
std::shared_ptr<SoundClip> sine(double frequency, double seconds, float amplitude, bool same = false)
{
    auto clip = std::make_shared<SoundClip>();
    const auto frames = std::size_t(seconds * audioOutputSampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
        const float v = amplitude * float(std::sin(2 * M_PI * frequency * double(i) / audioOutputSampleRate));
        clip->samples.push_back(v);
        clip->samples.push_back(same ? v : -v);
    }
    return clip;
}

std::vector<float> pull(AudioOutput& output, std::size_t frames)
{
    std::vector<float> mix(frames * audioOutputChannels);
    // In blocks, as the sound server asks for them.
    for (std::size_t at = 0; at < frames; at += 256)
        output.pull(mix.data() + at * audioOutputChannels, std::min<std::size_t>(256, frames - at));
    return mix;
}

// An idle null sink finishes its long idle block before it runs at the stream's latency.
void waitForTheMixToFlow(const AudioOutput& output)
{
    for (int i = 0; i < 500; ++i) {
        const auto before = output.framesRendered();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (output.framesRendered() - before >= audioOutputSampleRate / 100)
            break;
    }
}

TEST(AudioOutput, AVoiceIsMixedAtItsGainAndRestartsFromTheBeginning)
{
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    ASSERT_EQ(output->backend(), AudioOutput::Backend::nullManual);
    const auto clip = sine(440, 1.0, 0.9f);
    auto voice = output->makeVoice(clip);
    EXPECT_EQ(pull(*output, 100), std::vector<float>(200, 0.0f)) << "a voice is silent until played";
    voice->play(0.5f);
    const auto mix = pull(*output, audioOutputSampleRate + 100);
    double worst = 0;
    for (std::size_t i = 0; i < clip->samples.size(); ++i)
        worst = std::max(worst, double(std::abs(mix[i] - 0.5f * clip->samples[i])));
    EXPECT_LT(worst, 1e-6);
    for (std::size_t i = clip->samples.size(); i < mix.size(); ++i)
        ASSERT_EQ(mix[i], 0.0f);
    EXPECT_FALSE(voice->isPlaying());
    EXPECT_EQ(output->framesRendered(), audioOutputSampleRate + 200);

    voice->play(1.0f);
    pull(*output, 1000);
    voice->play(1.0f); // while still sounding: from the start again
    const auto again = pull(*output, 10);
    for (std::size_t i = 0; i < again.size(); ++i)
        EXPECT_FLOAT_EQ(again[i], clip->samples[i]);
    output->removeSource(voice.get());
    EXPECT_EQ(pull(*output, 10), std::vector<float>(20, 0.0f));
}

TEST(AudioOutput, OverlappingVoicesNeverLeaveTheRange)
{
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    std::vector<std::shared_ptr<AudioVoice>> voices;
    for (int i = 0; i < 4; ++i) {
        voices.push_back(output->makeVoice(sine(220, 0.2, 1.0f)));
        voices.back()->play(1.0f);
    }
    const auto loud = pull(*output, audioOutputSampleRate / 5);
    float peak = 0;
    for (const float v : loud)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, 1.0f);
    EXPECT_GT(peak, 0.9f);
    // Once the sum is quiet again the limiter lets go: a lone quiet voice comes through unchanged.
    pull(*output, audioOutputSampleRate);
    const auto quiet = sine(220, 0.05, 0.25f);
    output->makeVoice(quiet)->play(1.0f);
    const auto after = pull(*output, quiet->frames());
    for (std::size_t i = 0; i < after.size(); ++i)
        ASSERT_NEAR(after[i], quiet->samples[i], 1e-4);
}

TEST(AudioOutput, SoundFilesDecodeOnceIntoClips)
{
    QTemporaryDir dir;
    const auto wav = dir.filePath("click.wav");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:duration=0.25",
                                           "-ar", "44100", "-ac", "1", wav}),
              0);
    const auto clip = loadSoundClip(wav.toStdString());
    ASSERT_TRUE(clip.has_value()) << clip.error();
    EXPECT_NEAR(double((*clip)->frames()), 0.25 * audioOutputSampleRate, 64);
    std::ofstream(dir.filePath("text.wav").toStdString()) << "not a sound";
    EXPECT_FALSE(loadSoundClip(dir.filePath("text.wav").toStdString()).has_value());
    EXPECT_FALSE(loadSoundClip(dir.filePath("missing.wav").toStdString()).has_value());
}

TEST(AudioOutput, AClickPlayedOnTheSoundServerIsHeardOnItsMonitor)
{
    const auto output = AudioOutput::create(AudioOutput::Backend::pulseAudio);
    ASSERT_EQ(output->backend(), AudioOutput::Backend::pulseAudio);

    // Listen to what the null sink plays.
    const pa_sample_spec sampleFormat{PA_SAMPLE_FLOAT32LE, audioOutputSampleRate, 1};
    pa_buffer_attr attributes{std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1), std::uint32_t(-1),
                              std::uint32_t(pa_usec_to_bytes(5000, &sampleFormat))};
    int error = 0;
    pa_simple* monitor = pa_simple_new(nullptr, "pallastrome-test", PA_STREAM_RECORD, "pallastrome_null.monitor",
                                       "monitor", &sampleFormat, nullptr, &attributes, &error);
    ASSERT_NE(monitor, nullptr) << pa_strerror(error);

    waitForTheMixToFlow(*output);

    // Read the monitor in 10 ms pieces, noting when each arrives, until the click shows up.
    auto voice = output->makeVoice(sine(1000, 0.05, 0.8f, true));
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::duration> heardAfter;
    std::atomic<bool> playing = false;
    Clock::time_point playedAt;
    std::thread listener([&] {
        std::vector<float> piece(audioOutputSampleRate / 100);
        for (int i = 0; i < 300 && !heardAfter; ++i) {
            if (pa_simple_read(monitor, piece.data(), piece.size() * sizeof(float), &error) < 0)
                return;
            if (playing && std::ranges::any_of(piece, [](float v) { return std::abs(v) > 0.2f; }))
                heardAfter = Clock::now() - playedAt;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    playedAt = Clock::now();
    playing = true;
    voice->play(1.0f);
    listener.join();
    pa_simple_free(monitor);

    ASSERT_TRUE(heardAfter.has_value()) << "the click never reached the sink";
    std::printf("click heard on the monitor %.1f ms after play(); output latency %.1f ms\n",
                std::chrono::duration<double, std::milli>(*heardAfter).count(), 1000.0 * output->latencySeconds());
}

// The server must keep the whole queue waiting ahead of the sink, so that a pause of the machine
// longer than the sink's block doesn't run the stream dry: right after each write the sound written
// waits the granted queue, and that queue outlasts a tenth of a second.
TEST(AudioOutput, TheSoundServerKeepsTheWholeQueueWaitingAfterEachWrite)
{
    auto opened = PulseAudioOutput::open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto& output = **opened;
    waitForTheMixToFlow(output);

    std::vector<double> afterWrite;
    for (int i = 0; i < 200; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        afterWrite.push_back(output.latencyAfterWriteSeconds());
    }
    std::ranges::sort(afterWrite);
    const double median = afterWrite[afterWrite.size() / 2];
    EXPECT_GE(output.queueSeconds(), 0.1);
    EXPECT_GE(median, 0.9 * output.queueSeconds()) << "granted queue " << output.queueSeconds() << " s";
    EXPECT_GE(median, 0.1);
}

} // namespace
} // namespace pal
