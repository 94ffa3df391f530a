#include "platform/audio/AudioFilePlayer.h"

#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace pal {
namespace {

using test::MediaFixtures;

constexpr double fileSeconds = 3.0;
constexpr int rampFrames = audioOutputSampleRate / 100;

// Float samples at the output's own format, so the player passes them through unchanged: 440 Hz on
// the left, 660 Hz on the right.
std::filesystem::path twoTones(MediaFixtures& fixtures)
{
    return fixtures.make("tones.wav", {"-f", "lavfi", "-i",
                                       "aevalsrc=0.8*sin(2*PI*440*t)|0.6*sin(2*PI*660*t):s=48000:d=3",
                                       "-c:a", "pcm_f32le"});
}

MediaOpenOptions waveOnly()
{
    MediaOpenOptions options;
    options.allowedDemuxers = {"wav"};
    return options;
}

// Until the decoder has filled its queue with sound of the place asked for. The output mixes
// nothing meanwhile, but looks at its sources as a sound server's callbacks do, so sound of an
// earlier place is dropped and leaves the decoder room.
void waitUntilPrepared(AudioOutput& output, const AudioFilePlayer& player)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!player.isPrepared() && std::chrono::steady_clock::now() < deadline) {
        output.pull(nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(player.isPrepared()) << "the decoder never filled its queue";
}

// Pulls in blocks the size a sound server asks for, letting the decoder keep up as it would in real time.
std::vector<float> pull(AudioOutput& output, const AudioFilePlayer& player, std::size_t frames)
{
    std::vector<float> mix(frames * audioOutputChannels);
    for (std::size_t at = 0; at < frames; at += 480) {
        output.pull(mix.data() + at * audioOutputChannels, std::min<std::size_t>(480, frames - at));
        waitUntilPrepared(output, player);
    }
    return mix;
}

double frequencyOfLeft(const std::vector<float>& mix)
{
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 2 * rampFrames; i < mix.size() / 2; ++i) {
        if (mix[2 * (i - 1)] < 0 && mix[2 * i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? double(crossings - 1) * audioOutputSampleRate / double(last - first) : 0;
}

TEST(AudioFilePlayer, PlaysFromTheSeekTargetAtItsVolumeAndGlidesToANewOne)
{
    MediaFixtures fixtures;
    const auto file = twoTones(fixtures);
    const auto reference = loadSoundClip(file);
    ASSERT_TRUE(reference.has_value()) << reference.error();
    const auto& source = (*reference)->samples;

    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    AudioFilePlayer player(*output, file, waveOnly());
    // The queue full of the sound from the start, as a busy machine can leave it before the seek.
    waitUntilPrepared(*output, player);
    player.seek(1.5);
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.5) << "a seek is reported at once";
    player.setVolume(0.5f);
    player.setRate(1);
    waitUntilPrepared(*output, player);

    const std::size_t first = 72000; // 1.5 s
    auto mix = pull(*output, player, audioOutputSampleRate);
    // It fades in over the ramp rather than starting mid-wave, then plays the file exactly.
    for (std::size_t i = 0; i < rampFrames; ++i)
        ASSERT_LE(std::abs(mix[2 * i]), std::abs(0.5f * source[2 * (first + i)]) + 1e-6f) << i;
    for (std::size_t i = rampFrames * 2; i < mix.size(); ++i)
        ASSERT_NEAR(mix[i], 0.5f * source[2 * first + i], 1e-6) << i;
    EXPECT_NEAR(player.currentTime(), 2.5, 1e-6);

    // A new volume is reached along a straight line over the ramp.
    player.setVolume(0.25f);
    mix = pull(*output, player, 2 * rampFrames);
    const std::size_t at = 2 * 120000; // 2.5 s, interleaved
    for (std::size_t f = 0; f < 2 * rampFrames; ++f) {
        const double gain = f < rampFrames ? 0.5 - 0.25 * double(f + 1) / rampFrames : 0.25;
        ASSERT_NEAR(mix[2 * f], gain * source[at + 2 * f], 1e-5) << f; // the gain is summed in floats
    }

    // Paused: silence, and the position stays.
    const double pausedAt = player.currentTime();
    player.pause();
    mix = pull(*output, player, 4800);
    EXPECT_EQ(mix, std::vector<float>(mix.size(), 0.0f));
    EXPECT_DOUBLE_EQ(player.currentTime(), pausedAt);
    EXPECT_EQ(player.starvedFrames(), 0);
}

TEST(AudioFilePlayer, AtAnotherRateKeepsThePitchAndMovesThatMuchFaster)
{
    MediaFixtures fixtures;
    const auto file = twoTones(fixtures);
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    AudioFilePlayer player(*output, file, waveOnly());
    player.setVolume(1);
    player.seek(0.2);
    player.setRate(2);
    waitUntilPrepared(*output, player);
    const auto fast = pull(*output, player, audioOutputSampleRate / 2);
    EXPECT_NEAR(frequencyOfLeft(fast), 440, 2);
    EXPECT_NEAR(player.currentTime(), 0.2 + 2 * 0.5, 0.05);

    // Slowing down carries on from where the fast sound was, not from where its decoding had got to.
    const double before = player.currentTime();
    player.setRate(0.5);
    EXPECT_NEAR(player.currentTime(), before, 1e-6);
    waitUntilPrepared(*output, player);
    const auto slow = pull(*output, player, audioOutputSampleRate);
    EXPECT_NEAR(frequencyOfLeft(slow), 440, 2);
    EXPECT_NEAR(player.currentTime(), before + 0.5, 0.05);
    EXPECT_EQ(player.starvedFrames(), 0);
}

// The sound of a file position is heard when the player's schedule says: through the output's
// latency, whether or not the decoder was ready when playback began, and at every rate.
TEST(AudioFilePlayer, SoundIsHeardWhereTheScheduleSaysAtEveryRate)
{
    MediaFixtures fixtures;
    // 100 ms of 1 kHz at every whole second.
    const auto file = fixtures.make("bursts.wav", {"-f", "lavfi", "-i",
                                                   "aevalsrc='if(lt(mod(t,1),0.1)*gte(t,0.9),0.8*sin(2*PI*1000*t),0)':s=48000:d=6",
                                                   "-c:a", "pcm_f32le"});
    constexpr double latency = 0.05;
    constexpr double from = 1.3;
    constexpr double burst = 2.05; // the middle of the first burst after `from`
    for (const double rate : {0.5, 1.0, 2.0, 4.0, 8.0}) {
        SCOPED_TRACE(rate);
        const auto output = AudioOutput::createManual(latency);
        AudioFilePlayer player(*output, file, waveOnly());
        player.setVolume(1);
        player.seek(from);
        player.setRate(rate);
        // The first block may come before the decoder has anything; the sound keeps its time anyway.
        std::vector<float> heard(480 * audioOutputChannels);
        output->pull(heard.data(), 480);
        const double length = (burst - from) / rate + 0.3;
        const auto rest = pull(*output, player, std::size_t(length * audioOutputSampleRate));
        heard.insert(heard.end(), rest.begin(), rest.end());

        // Heard at (burst - from) / rate after playback began: mixed that much earlier.
        const double expected = (burst - from) / rate - latency;
        const double half = 0.04 + 0.06 / rate;
        double energy = 0;
        double moment = 0;
        for (auto f = std::size_t(std::max(0.0, expected - half) * audioOutputSampleRate);
             f < std::min(heard.size() / 2, std::size_t((expected + half) * audioOutputSampleRate)); ++f) {
            const double e = double(heard[2 * f]) * heard[2 * f];
            energy += e;
            moment += e * double(f);
        }
        ASSERT_GT(energy, 0) << "the burst is not where the schedule puts it";
        EXPECT_NEAR(moment / energy / audioOutputSampleRate, expected, rate == 1 ? 0.001 : 0.008);
        EXPECT_NEAR(player.currentTime(), from + double(heard.size() / 2) / audioOutputSampleRate * rate, 1e-6);
    }
}

TEST(AudioFilePlayer, StopsAtTheEndOfTheFileUntilSoughtBack)
{
    MediaFixtures fixtures;
    const auto file = twoTones(fixtures);
    const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
    AudioFilePlayer player(*output, file, waveOnly());
    player.setVolume(1);
    player.seek(fileSeconds - 0.1);
    player.setRate(1);
    waitUntilPrepared(*output, player);
    const auto mix = pull(*output, player, audioOutputSampleRate / 2);
    EXPECT_NEAR(player.currentTime(), fileSeconds, 1e-6);
    const std::size_t soundEnd = 2 * audioOutputSampleRate / 10;
    EXPECT_NE(mix[soundEnd - 200], 0.0f);
    EXPECT_EQ(std::vector<float>(mix.begin() + std::ptrdiff_t(soundEnd), mix.end()),
              std::vector<float>(mix.size() - soundEnd, 0.0f));
    EXPECT_EQ(player.starvedFrames(), 0) << "the end of the file is not a decoder falling behind";

    player.seek(1.0);
    EXPECT_DOUBLE_EQ(player.currentTime(), 1.0);
    waitUntilPrepared(*output, player);
    const auto again = pull(*output, player, 4800);
    EXPECT_NE(again[2 * 4000], 0.0f);
    EXPECT_NEAR(player.currentTime(), 1.1, 1e-6);
}

TEST(AudioFilePlayer, AFileItCannotReadStaysSilentAtItsPosition)
{
    MediaFixtures fixtures;
    const auto text = fixtures.textFile("notes.wav", "not a sound");
    const auto playlist = fixtures.textFile("list.wav", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1,\n/etc/passwd\n");
    for (const auto& file : {fixtures.folder() / "missing.wav", text, playlist}) {
        SCOPED_TRACE(file.filename().string());
        const auto output = AudioOutput::create(AudioOutput::Backend::nullManual);
        AudioFilePlayer player(*output, file, waveOnly());
        player.setVolume(1);
        player.seek(1.25);
        player.setRate(1);
        waitUntilPrepared(*output, player);
        const auto mix = pull(*output, player, 4800);
        EXPECT_EQ(mix, std::vector<float>(mix.size(), 0.0f));
        EXPECT_DOUBLE_EQ(player.currentTime(), 1.25);
    }
}

} // namespace
} // namespace pal
