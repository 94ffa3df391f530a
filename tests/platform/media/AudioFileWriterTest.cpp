#include "platform/media/AudioFileWriter.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/MediaProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <optional>

namespace pal {
namespace {

using test::MediaFixtures;

// A second of a 440 Hz tone, left at half scale and right at a quarter, a little longer than whole
// encoder frames (1,024 samples) or whole milliseconds.
constexpr int toneFrames = 48017;

AudioSamples tone()
{
    AudioSamples sound;
    sound.channelCount = 2;
    sound.sampleRate = 48000;
    for (int n = 0; n < toneFrames; ++n) {
        const float s = float(std::sin(2.0 * M_PI * 440.0 * n / 48000.0));
        sound.samples.push_back(0.5f * s);
        sound.samples.push_back(0.25f * s);
    }
    return sound;
}

double rms(const std::vector<float>& interleaved, int channel, std::size_t from, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = from; i < from + count; ++i)
        sum += std::pow(interleaved[2 * i + std::size_t(channel)], 2.0);
    return std::sqrt(sum / double(count));
}

TEST(AudioFileWriter, WritesAnM4aThatDecodesToTheSoundFromItsFirstSample)
{
    MediaFixtures fixtures;
    const auto file = fixtures.folder() / "tone.m4a";
    const auto written = writeM4aAudioFile(file, tone(), 128000);
    ASSERT_TRUE(written) << written.error().description();

    const auto info = probeMedia(file);
    ASSERT_TRUE(info);
    ASSERT_EQ(info->audioTracks.size(), 1u);
    EXPECT_EQ(info->audioTracks[0].channelCount, 2);
    ASSERT_TRUE(info->duration);
    EXPECT_NEAR(info->duration->seconds(), toneFrames / 48000.0, 0.001);

    auto reader = AudioSampleReader::open(file);
    ASSERT_TRUE(reader);
    std::vector<float> decoded;
    while (auto next = reader->readNext()) {
        if (!*next)
            break;
        decoded.insert(decoded.end(), (*next)->samples.begin(), (*next)->samples.end());
    }
    // The encoder's priming is hidden and the file states its exact length, so the reader hands out
    // exactly the frames written, the tone from the first on.
    EXPECT_EQ(decoded.size() / 2, std::size_t(toneFrames));
    EXPECT_NEAR(rms(decoded, 0, 0, 480), 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(rms(decoded, 0, 24000, 4800), 0.5 / std::sqrt(2.0), 0.02);
    EXPECT_NEAR(rms(decoded, 1, 24000, 4800), 0.25 / std::sqrt(2.0), 0.02);
}

// A source of a 440 Hz mono tone that hands out `total` frames, or stops after `stopAfter` of them.
AudioBlockSource toneSource(std::size_t total, std::optional<std::size_t> stopAfter = {})
{
    return [total, stopAfter, next = std::size_t(0)](std::span<float> block) mutable -> std::optional<std::size_t> {
        if (stopAfter && next >= *stopAfter)
            return std::nullopt;
        const std::size_t count = std::min(block.size(), total - next);
        for (std::size_t i = 0; i < count; ++i)
            block[i] = float(0.5 * std::sin(2.0 * M_PI * 440.0 * double(next + i) / 48000.0));
        next += count;
        return count;
    };
}

TEST(AudioFileWriter, WritesWhatASourceHandsOutUntilItEndsOrStops)
{
    MediaFixtures fixtures;
    const AacOutputSettings mono{.formatID = aacFormatID, .sampleRate = 48000, .channelCount = 1, .encoderBitRate = 96000};
    // The source asks come in blocks of 8 encoder frames (8,192 samples): a sound that ends exactly on
    // a block ends with an empty block.
    for (const std::size_t frames : {std::size_t(16384), std::size_t(20000)}) {
        const auto file = fixtures.folder() / ("tone-" + std::to_string(frames) + ".m4a");
        const auto written = writeM4aAudioFile(file, mono, toneSource(frames));
        ASSERT_TRUE(written) << written.error().description();
        const auto info = probeMedia(file);
        ASSERT_TRUE(info && info->duration);
        EXPECT_NEAR(info->duration->seconds(), double(frames) / 48000.0, 0.0005) << frames;
    }

    const auto stopped = fixtures.folder() / "stopped.m4a";
    const auto result = writeM4aAudioFile(stopped, mono, toneSource(480000, 20000));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, AudioFileWriteError::Kind::stopped);
    EXPECT_FALSE(std::filesystem::exists(stopped));

    const AacOutputSettings unplayable{.formatID = aacFormatID, .sampleRate = 1000, .channelCount = 1, .encoderBitRate = 96000};
    const auto refused = writeM4aAudioFile(fixtures.folder() / "refused.m4a", unplayable, toneSource(1000));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, AudioFileWriteError::Kind::cannotEncode);
    EXPECT_FALSE(std::filesystem::exists(fixtures.folder() / "refused.m4a"));
}

TEST(AudioFileWriter, NeverReplacesAFileAndLeavesNothingWhenItFails)
{
    MediaFixtures fixtures;
    const auto existing = fixtures.folder() / "taken.m4a";
    std::ofstream(existing) << "keep me";
    EXPECT_FALSE(writeM4aAudioFile(existing, tone(), 128000));
    EXPECT_EQ(std::filesystem::file_size(existing), 7u);

    AudioSamples silent = tone();
    silent.channelCount = 0;
    const auto bad = fixtures.folder() / "bad.m4a";
    const auto refused = writeM4aAudioFile(bad, silent, 128000);
    ASSERT_FALSE(refused);
    EXPECT_FALSE(refused.error().description().empty());
    EXPECT_FALSE(std::filesystem::exists(bad));
}

} // namespace
} // namespace pal
