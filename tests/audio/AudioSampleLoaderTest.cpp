#include "audio/AudioSampleLoader.h"

#include "platform/media/MediaFixtures.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <thread>

namespace pal::audio_sample_loader_test {
namespace {

using test::MediaFixtures;

QString number(double value)
{
    return QString::number(value, 'g', 10);
}

// 16-bit PCM at a rate, from one ffmpeg expression per channel ("0.4|0" is stereo).
std::filesystem::path pcmFile(MediaFixtures& fixtures, const std::string& name, const QString& channels, int rate,
                              double seconds)
{
    const QString source = QStringLiteral("aevalsrc=%1:s=%2:d=%3").arg(channels).arg(rate).arg(number(seconds));
    return fixtures.make(name, {"-f", "lavfi", "-i", source, "-c:a", "pcm_s16le"});
}

AudioAnalysisOptions wanting(std::optional<int> peakCount, bool activity)
{
    AudioAnalysisOptions options;
    options.peakCount = peakCount;
    options.includesActivity = activity;
    return options;
}

// Lines written to the audio log while it lives.
class AudioLogLines {
public:
    AudioLogLines()
    {
        s_lines = &m_lines;
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            if (s_lines && QString::fromUtf8(context.category) == QStringLiteral("app.pallastrome.audio"))
                s_lines->append(text);
        });
    }
    ~AudioLogLines()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    const QStringList& lines() const { return m_lines; }

private:
    static inline QStringList* s_lines = nullptr;
    QStringList m_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST(AudioSampleLoader, ActivityWindowsOfAFile)
{
    MediaFixtures fixtures;
    struct Case {
        double seconds;
        bool compressed;
        std::size_t windows;
    };
    // 1.01 s is 20 windows of 2,205 samples and a partial one of 441. The AAC encoder pads its last
    // packet; that padding is not sound, so 1.0 s of AAC is 20 windows too.
    for (const Case c : {Case{1.0, false, 20}, Case{1.01, false, 21}, Case{1.0, true, 20}}) {
        SCOPED_TRACE(QString("%1 s%2").arg(c.seconds).arg(c.compressed ? " AAC" : "").toStdString());
        const QString tone = QStringLiteral("aevalsrc=0.5*sin(2*PI*100*t):s=44100:d=%1").arg(number(c.seconds));
        const auto path = c.compressed ? fixtures.make("tone.m4a", {"-f", "lavfi", "-i", tone, "-c:a", "aac"})
                                       : pcmFile(fixtures, "tone.wav", "0.5*sin(2*PI*100*t)", 44100, c.seconds);
        const auto analysis = analyzeAudioFile(path, wanting(std::nullopt, true));
        ASSERT_TRUE(analysis) << mediaErrorDescription(analysis.error());
        EXPECT_NEAR(analysis->duration, c.seconds, 1e-9);
        EXPECT_FALSE(analysis->peaks);
        ASSERT_TRUE(analysis->activity);
        ASSERT_EQ(analysis->activity->rms.size(), c.windows);
        // A 100 Hz sine fits whole cycles in every window, the partial one too.
        for (std::size_t i = c.compressed ? 1 : 0; i < c.windows; ++i)
            EXPECT_NEAR(analysis->activity->rms[i], 0.5 / std::sqrt(2.0), c.compressed ? 0.01 : 0.001) << i;
    }
}

TEST(AudioSampleLoader, SoundIsPlacedAtItsOwnTime)
{
    MediaFixtures fixtures;
    // Quiet until 1.5 s, loud after; the packets between 0.5 s and 0.8 s are missing, as a damaged
    // stretch leaves them. What follows the hole stays where it was, and the hole reads as silence.
    const auto path = fixtures.make(
        "hole.m4a", {"-f", "lavfi", "-i", "aevalsrc=if(lt(t\\,1.5)\\,0.2\\,0.8)*sin(2*PI*441*t):s=44100:d=3", "-af",
                     "aselect='not(between(t\\,0.5\\,0.8))'", "-c:a", "aac"});
    const auto analysis = analyzeAudioFile(path, wanting(std::nullopt, true));
    ASSERT_TRUE(analysis) << mediaErrorDescription(analysis.error());
    const AudioActivityEnvelope& envelope = *analysis->activity;
    const double quiet = 0.2 / std::sqrt(2.0);
    const double loud = 0.8 / std::sqrt(2.0);
    struct Case {
        double seconds;
        double level;
    };
    for (const Case c : {Case{0.3, quiet}, Case{0.6, 0.0}, Case{1.0, quiet}, Case{1.42, quiet}, Case{1.57, loud},
                         Case{2.5, loud}}) {
        EXPECT_NEAR(envelope.level(c.seconds), c.level, 0.02) << c.seconds << " s";
    }
    EXPECT_NEAR(double(envelope.rms.size()) * AudioActivityEnvelope::windowSeconds, 3.0, 0.05);
}

TEST(AudioSampleLoader, AFileThatEndsEarlyIsReadAndLogged)
{
    MediaFixtures fixtures;
    // The index up front still states 2 s; the sound stops where the file was cut.
    const auto whole = fixtures.make("whole.m4a", {"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*100*t):s=44100:d=2",
                                                   "-c:a", "aac", "-movflags", "+faststart"});
    const auto cut = fixtures.cutShort(whole, "cut.m4a", 0.6);
    ASSERT_FALSE(cut.empty());
    AudioLogLines log;
    const auto analysis = analyzeAudioFile(cut, wanting(std::nullopt, true));
    ASSERT_TRUE(analysis) << mediaErrorDescription(analysis.error());
    EXPECT_NEAR(analysis->duration, 2.0, 1e-9); // what the file states
    const double readSeconds = double(analysis->activity->rms.size()) * AudioActivityEnvelope::windowSeconds;
    EXPECT_GT(readSeconds, 0.8);
    EXPECT_LT(readSeconds, 1.5);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().contains("ends early")) << log.lines().front().toStdString();

    AudioLogLines quiet;
    ASSERT_TRUE(analyzeAudioFile(whole, wanting(std::nullopt, true)));
    EXPECT_TRUE(quiet.lines().isEmpty());
}

TEST(AudioSampleLoader, PartialLastWindowIsItsOwnMean)
{
    AudioAnalysisAccumulator accumulator(1.01, std::nullopt, true);
    accumulator.add(std::vector<float>(44100, 0.5f));
    accumulator.add(std::vector<float>(441, -0.25f));
    const auto analysis = std::move(accumulator).finish();
    ASSERT_TRUE(analysis.activity);
    const auto& rms = analysis.activity->rms;
    ASSERT_EQ(rms.size(), 21u);
    EXPECT_NEAR(rms[19], 0.5, 0.0001);
    EXPECT_NEAR(rms[20], 0.25, 0.0001);
}

TEST(AudioSampleLoader, LastSampleLandsInTheLastBucket)
{
    MediaFixtures fixtures;
    // Silence, then a burst in the last 0.01 s; each of 400 buckets covers 0.025 s.
    const auto path = pcmFile(fixtures, "burst.wav", "if(gte(t\\,9.99)\\,0.5\\,0)", 44100, 10);
    const auto analysis = analyzeAudioFile(path, wanting(400, false));
    ASSERT_TRUE(analysis) << mediaErrorDescription(analysis.error());
    ASSERT_TRUE(analysis->peaks);
    const auto& peaks = *analysis->peaks;
    ASSERT_EQ(peaks.size(), 400u);
    EXPECT_NEAR(peaks[399], 0.92, 0.0001);
    EXPECT_EQ(*std::max_element(peaks.begin(), peaks.end() - 1), 0.0f);
    EXPECT_FALSE(analysis->activity);

    // Samples beyond the stated duration still go to the last bucket.
    AudioAnalysisAccumulator longer(1.0, 4, false);
    std::vector<float> samples(44100 + 100, 0.0f);
    samples.back() = 0.5f;
    longer.add(samples);
    const auto tail = std::move(longer).finish();
    EXPECT_NEAR(tail.peaks->back(), 0.92, 0.0001);
}

TEST(AudioSampleLoader, PeakNormalisation)
{
    struct Case {
        std::string name;
        float loudest;
        float gain;
    };
    const Case cases[] = {
        {"quiet file stops at ×4", 0.1f, 4.0f},
        {"loudest bucket becomes 0.92", 0.5f, 0.92f / (16384.0f / 32767.0f)},
        {"near silence left as it is", 0.01f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Two buckets over 2 s: the loudest sample in the first, half of it in the second.
        AudioAnalysisAccumulator accumulator(2.0, 2, false);
        std::vector<float> samples(88200, 0.0f);
        samples[100] = c.loudest;
        samples[50000] = -c.loudest / 2;
        accumulator.add(samples);
        const auto peaks = *std::move(accumulator).finish().peaks;
        ASSERT_EQ(peaks.size(), 2u);
        const float raw = std::nearbyint(c.loudest * 32768.0f) / 32767.0f;
        EXPECT_NEAR(peaks[0], raw * c.gain, 1e-5);
        EXPECT_NEAR(peaks[1], peaks[0] / 2, 1e-4);
    }

    // A full-scale negative sample reads a little above 1 against the positive full scale.
    AudioAnalysisAccumulator fullScale(2.0, 2, false);
    std::vector<float> samples(88200, 0.0f);
    samples[0] = -1.0f;
    samples[50000] = 1.0f;
    fullScale.add(samples);
    const auto peaks = *std::move(fullScale).finish().peaks;
    EXPECT_NEAR(peaks[0], 0.92, 1e-6);
    EXPECT_FLOAT_EQ(peaks[1] / peaks[0], 32767.0f / 32768.0f);
}

TEST(AudioSampleLoader, BucketCountsAndEmptyReads)
{
    AudioAnalysisAccumulator none(1.0, 0, true);
    none.add(std::vector<float>(100, 0.5f));
    const auto noBuckets = std::move(none).finish();
    ASSERT_TRUE(noBuckets.peaks);
    EXPECT_TRUE(noBuckets.peaks->empty());

    const auto nothingRead = AudioAnalysisAccumulator(1.0, 8, true).finish();
    ASSERT_TRUE(nothingRead.peaks);
    EXPECT_TRUE(nothingRead.peaks->empty()) << "no samples, no waveform";
    EXPECT_EQ(nothingRead.activity, AudioActivityEnvelope{});

    // A duration the file can't have still files every sample in a bucket: a NaN position in the
    // first, an infinite one in the last.
    struct OddDuration {
        double duration;
        std::vector<bool> filled;
    };
    const OddDuration oddDurations[] = {{0.0, {true, false, false, true}}, {std::nan(""), {true, false, false, false}}};
    for (const OddDuration& c : oddDurations) {
        AudioAnalysisAccumulator odd(c.duration, 4, false);
        odd.add(std::vector<float>(10, 0.5f));
        const auto peaks = *std::move(odd).finish().peaks;
        std::vector<bool> filled;
        for (const float peak : peaks)
            filled.push_back(peak > 0);
        EXPECT_EQ(filled, c.filled) << c.duration;
    }

    MediaFixtures fixtures;
    const auto path = pcmFile(fixtures, "short.wav", "0.1", 44100, 0.2);
    const auto negative = analyzeAudioFile(path, wanting(-1, false));
    ASSERT_FALSE(negative);
    EXPECT_EQ(negative.error(), MediaError::invalidRequest);
}

TEST(AudioSampleLoader, FileWithoutUsableDurationIsNotRead)
{
    MediaFixtures fixtures;
    const auto path = fixtures.make("empty.wav", {"-f", "lavfi", "-i", "anullsrc=r=44100:cl=mono", "-frames:a", "0",
                                                  "-c:a", "pcm_s16le"});
    const auto analysis = analyzeAudioFile(path, wanting(400, true));
    ASSERT_TRUE(analysis) << mediaErrorDescription(analysis.error());
    EXPECT_FALSE(analysis->duration > 0);
    ASSERT_TRUE(analysis->peaks);
    EXPECT_TRUE(analysis->peaks->empty());
    EXPECT_EQ(analysis->activity, AudioActivityEnvelope{});
}

TEST(AudioSampleLoader, EveryChannelCountsEqually)
{
    MediaFixtures fixtures;
    struct Case {
        std::string name;
        std::filesystem::path path;
        double level;
    };
    const Case cases[] = {
        {"mono passes unchanged", pcmFile(fixtures, "mono.wav", "0.4", 44100, 1), 0.4},
        {"stereo at 48 kHz", pcmFile(fixtures, "stereo.wav", "0.4|0", 48000, 1), 0.2},
        {"opposite channels cancel", pcmFile(fixtures, "opposite.wav", "0.4|-0.4", 44100, 1), 0.0},
        {"5.1 at 0.4 in every channel", pcmFile(fixtures, "surround.wav", "0.4|0.4|0.4|0.4|0.4|0.4", 48000, 1), 0.4},
        {"5.1 with one loud channel", pcmFile(fixtures, "centre.wav", "0|0|0.6|0|0|0", 48000, 1), 0.1},
        {"AAC tone in a movie container", fixtures.sineTone("tone.m4a", 1, 48000, 440, 0.5, 0.3), 0.4 / std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto envelope = analyzeAudioFile(c.path, wanting(std::nullopt, true));
        ASSERT_TRUE(envelope) << mediaErrorDescription(envelope.error());
        ASSERT_GE(envelope->activity->rms.size(), 19u);
        EXPECT_NEAR(envelope->activity->level(0.5), c.level, 0.005);
    }
}

TEST(AudioSampleLoader, UnreadableFilesFailAndAnalyzeLogsThem)
{
    MediaFixtures fixtures;
    struct Case {
        std::string name;
        std::filesystem::path path;
        MediaError error;
    };
    const Case cases[] = {
        {"movie without sound", fixtures.patternVideo("silent.mp4", 30, 1.0), MediaError::noAudioTrack},
        {"not media", fixtures.textFile("notes.wav", "not a sound"), MediaError::notMedia},
        {"missing", fixtures.folder() / "gone.m4a", MediaError::fileMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto analysis = analyzeAudioFile(c.path, wanting(400, true));
        ASSERT_FALSE(analysis);
        EXPECT_EQ(analysis.error(), c.error);

        AudioLogLines log;
        const auto envelope = AudioActivityEnvelope::analyze(c.path);
        ASSERT_TRUE(envelope);
        EXPECT_EQ(*envelope, AudioActivityEnvelope{});
        const QString expected = QStringLiteral("Couldn't analyze voice activity: ")
                                 + QString::fromUtf8(mediaErrorDescription(c.error).data());
        EXPECT_EQ(log.lines(), QStringList{expected});
    }
}

TEST(AudioSampleLoader, CancellationMidReadIsPassedOnNotLogged)
{
    MediaFixtures fixtures;
    // A file whose reading takes the library through a million tiny boxes: slow enough to stop
    // while it is being read.
    const auto path = fixtures.withJunkBeforeSecondFragment(fixtures.fragmentedSound("base.m4a", 3.0), "slow.m4a",
                                                            1'000'000);
    ASSERT_FALSE(path.empty());
    for (const bool envelopeOnly : {false, true}) {
        SCOPED_TRACE(envelopeOnly ? "envelope" : "analysis");
        AudioLogLines log;
        std::stop_source stop;
        std::optional<MediaError> error;
        const std::int64_t before = test::bytesReadByThisProcess();
        std::jthread worker([&] {
            if (envelopeOnly) {
                const auto envelope = AudioActivityEnvelope::analyze(path, stop.get_token());
                error = envelope ? std::nullopt : std::optional(envelope.error());
            } else {
                AudioAnalysisOptions options = wanting(400, true);
                options.stopToken = stop.get_token();
                const auto analysis = analyzeAudioFile(path, options);
                error = analysis ? std::nullopt : std::optional(analysis.error());
            }
        });
        while (test::bytesReadByThisProcess() - before < 256 * 1024)
            std::this_thread::yield();
        stop.request_stop();
        worker.join();
        EXPECT_EQ(error, MediaError::cancelled);
        EXPECT_TRUE(log.lines().isEmpty());
    }
}

} // namespace
} // namespace pal::audio_sample_loader_test
