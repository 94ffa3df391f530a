#include "platform/media/AudioSampleReader.h"

#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

using test::MediaFixtures;

constexpr double toneSeconds = 2.0;
constexpr double toneFrequency = 440.0;
constexpr double leftPeak = 0.5;
constexpr double rightPeak = 0.25;

AudioReadOptions format(int sampleRate, int channelCount, MediaTime start = {})
{
    AudioReadOptions options;
    options.sampleRate = sampleRate;
    options.channelCount = channelCount;
    options.start = start;
    return options;
}

struct ReadResult {
    std::vector<float> samples;
    int channelCount = 0;
    int sampleRate = 0;
    std::optional<MediaTime> firstTime;
    bool contiguous = true;
};

ReadResult readAll(AudioSampleReader& reader)
{
    ReadResult result;
    std::int64_t expectedNext = 0;
    for (;;) {
        auto run = reader.readNext();
        EXPECT_TRUE(run.has_value()) << mediaErrorDescription(run.error());
        if (!run || !*run)
            return result;
        const AudioSamples& samples = **run;
        EXPECT_GT(samples.frameCount(), 0u);
        result.channelCount = samples.channelCount;
        result.sampleRate = samples.sampleRate;
        if (!result.firstTime)
            result.firstTime = samples.time;
        else if (samples.time.value != expectedNext)
            result.contiguous = false;
        expectedNext = samples.time.value + std::int64_t(samples.frameCount());
        result.samples.insert(result.samples.end(), samples.samples.begin(), samples.samples.end());
    }
}

struct ChannelStats {
    double peak = 0;
    double frequency = 0;
};

// Peak and, from upward zero crossings, the frequency of one channel away from the fade-in and out.
ChannelStats statsOf(const ReadResult& result, int channel)
{
    const auto frames = result.samples.size() / std::size_t(result.channelCount);
    const std::size_t margin = std::size_t(result.sampleRate / 10);
    ChannelStats stats;
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = margin; i + margin < frames; ++i) {
        const float value = result.samples[i * std::size_t(result.channelCount) + std::size_t(channel)];
        const float previous = result.samples[(i - 1) * std::size_t(result.channelCount) + std::size_t(channel)];
        stats.peak = std::max(stats.peak, double(std::fabs(value)));
        if (previous < 0 && value >= 0) {
            if (crossings == 0)
                first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings > 1)
        stats.frequency = double(crossings - 1) * result.sampleRate / double(last - first);
    return stats;
}

TEST(AudioSampleReader, ResamplesToTheRequestedRateAndChannels)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", toneSeconds, 44100, toneFrequency, leftPeak, rightPeak);
    ASSERT_FALSE(tone.empty());

    struct Case {
        int sampleRate;
        int channelCount;
    };
    for (const Case c : {Case{48000, 2}, Case{22050, 2}, Case{16000, 1}}) {
        auto reader = AudioSampleReader::open(tone, format(c.sampleRate, c.channelCount));
        ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
        const ReadResult result = readAll(*reader);
        ASSERT_EQ(result.channelCount, c.channelCount);
        ASSERT_EQ(result.sampleRate, c.sampleRate);
        ASSERT_TRUE(result.firstTime.has_value());
        EXPECT_EQ(*result.firstTime, (MediaTime{0, 1})) << c.sampleRate;
        EXPECT_TRUE(result.contiguous) << c.sampleRate;
        const double seconds = double(result.samples.size()) / c.channelCount / c.sampleRate;
        EXPECT_NEAR(seconds, toneSeconds, 0.03) << c.sampleRate;

        const ChannelStats left = statsOf(result, 0);
        EXPECT_NEAR(left.frequency, toneFrequency, 2.0) << c.sampleRate;
        if (c.channelCount == 2) {
            EXPECT_NEAR(left.peak, leftPeak, 0.05) << c.sampleRate;
            const ChannelStats right = statsOf(result, 1);
            EXPECT_NEAR(right.peak, rightPeak, 0.03) << c.sampleRate;
            EXPECT_NEAR(right.frequency, toneFrequency, 2.0) << c.sampleRate;
        } else {
            // A mono mix lies between the two channels, well above silence.
            EXPECT_GT(left.peak, rightPeak * 0.9);
            EXPECT_LT(left.peak, leftPeak + rightPeak);
        }
    }
}

TEST(AudioSampleReader, PlaysAMonoFileAtItsOwnLevelInEveryChannel)
{
    MediaFixtures fixtures;
    const auto mono = fixtures.make(
        "mono.m4a", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=1", "-c:a", "aac", "-b:a", "128k"});
    ASSERT_FALSE(mono.empty());
    auto reader = AudioSampleReader::open(mono, format(48000, 2));
    ASSERT_TRUE(reader.has_value());
    const ReadResult result = readAll(*reader);
    ASSERT_EQ(result.channelCount, 2);
    for (int channel : {0, 1})
        EXPECT_NEAR(statsOf(result, channel).peak, 0.5, 0.03) << channel;
}

// Surround sound reaches stereo through the ITU down-mix, normalised: the same tone in every channel
// comes out as loud as it went in (not 2.4 or 3.1 times louder), the centre alone at -3 dB of its
// share, the LFE not at all; a file that already has the channels asked for is left as it is.
TEST(AudioSampleReader, DownMixesSurroundWithTheItuMatrixAtTheSameLevel)
{
    MediaFixtures fixtures;
    const auto surround = [&](const std::string& name, const QString& layout, const QStringList& channels) {
        return fixtures.make(name, {"-f", "lavfi", "-i",
                                    QStringLiteral("aevalsrc=%1:c=%2:s=48000:d=1").arg(channels.join('|'), layout),
                                    "-c:a", "pcm_f32le"});
    };
    const QString tone = "0.5*sin(2*PI*440*t)";
    struct Case {
        const char* name;
        std::filesystem::path file;
        double left;
        double right;
    };
    const double ituCentre = 0.5 * M_SQRT1_2 / (1 + 2 * M_SQRT1_2);
    const Case cases[] = {
        {"5.1, the tone everywhere", surround("all51.wav", "5.1", QStringList(6, tone)), 0.5, 0.5},
        {"7.1, the tone everywhere", surround("all71.wav", "7.1", QStringList(8, tone)), 0.5, 0.5},
        {"5.1, centre only", surround("centre51.wav", "5.1", {"0", "0", tone, "0", "0", "0"}), ituCentre, ituCentre},
        {"5.1, LFE only", surround("lfe51.wav", "5.1", {"0", "0", "0", tone, "0", "0"}), 0, 0},
        {"stereo, kept", surround("stereo.wav", "stereo", {tone, "0.25*sin(2*PI*440*t)"}), 0.5, 0.25},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.file.empty()) << c.name;
        AudioReadOptions options = format(48000, 2);
        options.open.allowedDemuxers = {"wav"};
        auto reader = AudioSampleReader::open(c.file, options);
        ASSERT_TRUE(reader.has_value()) << c.name << ": " << mediaErrorDescription(reader.error());
        const ReadResult result = readAll(*reader);
        ASSERT_EQ(result.channelCount, 2) << c.name;
        EXPECT_NEAR(statsOf(result, 0).peak, c.left, 0.01) << c.name;
        EXPECT_NEAR(statsOf(result, 1).peak, c.right, 0.01) << c.name;
    }
}

TEST(AudioSampleReader, StartsExactlyAtTheRequestedTime)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", toneSeconds, 44100, toneFrequency, leftPeak, rightPeak);
    ASSERT_FALSE(tone.empty());

    // Whole reference read, to compare the tail against.
    auto whole = AudioSampleReader::open(tone, format(48000, 2));
    ASSERT_TRUE(whole.has_value());
    const ReadResult all = readAll(*whole);

    auto reader = AudioSampleReader::open(tone, format(48000, 2, {750, 600}));
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    const ReadResult tail = readAll(*reader);
    ASSERT_TRUE(tail.firstTime.has_value());
    EXPECT_EQ(*tail.firstTime, (MediaTime{60000, 48000}));
    EXPECT_TRUE(tail.contiguous);
    EXPECT_NEAR(double(tail.samples.size()) / 2 / 48000, toneSeconds - 1.25, 0.03);

    // Same sound as the whole read from 1.25 s on, give or take the decoder's warm-up after a seek.
    const std::size_t offset = 60000 * 2;
    ASSERT_GT(all.samples.size(), offset + 4800 * 2);
    double largestDifference = 0;
    for (std::size_t i = 2400 * 2; i < 4800 * 2; ++i)
        largestDifference = std::max(largestDifference, double(std::fabs(all.samples[offset + i] - tail.samples[i])));
    EXPECT_LT(largestDifference, 0.02);
}

// A stretch of ten minutes missing from a file's packet times (a damaged time does this too): the
// sound after it comes at its own time, and no run holds much more than a second of silence, where
// one run used to hold all of it (an 8 KB file with times days apart took 1.1 GB in one read).
TEST(AudioSampleReader, AStretchMissingFromTheFileIsSkippedInRunsOfAtMostASecondOfSilence)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", 2.0, 48000, toneFrequency, leftPeak, leftPeak);
    // From the 48th packet on (about 1 s in), every time 600 s later.
    const auto gapped = fixtures.make("gapped.m4a", {"-i", QString::fromStdString(tone.string()), "-c", "copy", "-bsf:a",
                                                     "setts=ts=TS+if(gte(N\\,47)\\,28800000\\,0)"});
    ASSERT_FALSE(gapped.empty());
    auto reader = AudioSampleReader::open(gapped, format(48000, 2));
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    std::size_t longestRun = 0;
    std::int64_t end = 0;
    float loudestAfterTheGap = 0;
    for (;;) {
        auto run = reader->readNext();
        ASSERT_TRUE(run.has_value()) << mediaErrorDescription(run.error());
        if (!*run)
            break;
        const AudioSamples& samples = **run;
        longestRun = std::max(longestRun, samples.frameCount());
        end = samples.time.value + std::int64_t(samples.frameCount());
        for (std::size_t i = 0; i < samples.frameCount(); ++i)
            if (samples.time.value + std::int64_t(i) >= 48000 * 601)
                loudestAfterTheGap = std::max(loudestAfterTheGap, std::fabs(samples.samples[i * 2]));
    }
    EXPECT_LE(longestRun, std::size_t(48000 * 1.1));
    EXPECT_NEAR(double(end) / 48000, 602.0, 0.05);
    EXPECT_GT(loudestAfterTheGap, leftPeak * 0.8);
}

TEST(AudioSampleReader, RefusesFilesWithoutAudioAndBadRequests)
{
    MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("silent.mp4", 30, 1.0);
    const auto tone = fixtures.sineTone("tone.m4a", 0.5, 48000, toneFrequency, 0.5, 0.5);
    ASSERT_FALSE(video.empty());
    ASSERT_FALSE(tone.empty());

    EXPECT_EQ(AudioSampleReader::open(video).error(), MediaError::noAudioTrack);
    EXPECT_EQ(AudioSampleReader::open(tone, format(0, 2)).error(), MediaError::invalidRequest);
    EXPECT_EQ(AudioSampleReader::open(tone, format(48000, 0)).error(), MediaError::invalidRequest);
    EXPECT_EQ(AudioSampleReader::open(tone, format(48000, 99)).error(), MediaError::invalidRequest);
    EXPECT_EQ(AudioSampleReader::open(tone, format(48000, 2, {1, 0})).error(), MediaError::invalidRequest);

    std::stop_source stop;
    AudioReadOptions options;
    options.open.stopToken = stop.get_token();
    auto reader = AudioSampleReader::open(tone, options);
    ASSERT_TRUE(reader.has_value());
    ASSERT_TRUE(reader->readNext().has_value());
    stop.request_stop();
    const auto afterStop = reader->readNext();
    ASSERT_FALSE(afterStop.has_value());
    EXPECT_EQ(afterStop.error(), MediaError::cancelled);
}

} // namespace
} // namespace pal
