// The sounds the program ships, as the build makes them: found through the same lookups the program
// uses, decoded by the media layer and measured, so that a generator change that leaves a sound
// silent, clipped, late, cut off, samey or unloopable fails here.

#include "audio/AudioLibraryItem.h"
#include "audio/AudioSampleLoader.h"
#include "audio/ClickSoundPlayer.h"
#include "audio/KeySoundPlayer.h"
#include "platform/media/AudioSampleReader.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numeric>
#include <set>

namespace pal::generated_sounds_test {
namespace {

namespace fs = std::filesystem;

struct Decoded {
    std::vector<std::vector<float>> channels;
    int rate = 0;
    const std::vector<float>& mono() const { return channels.front(); }
    double seconds() const { return double(channels.front().size()) / rate; }
};

Decoded decode(const fs::path& file, int rate, int channelCount)
{
    AudioReadOptions options;
    options.open.allowedDemuxers = audioFileDemuxers();
    options.sampleRate = rate;
    options.channelCount = channelCount;
    Decoded decoded;
    decoded.rate = rate;
    decoded.channels.resize(std::size_t(channelCount));
    auto reader = AudioSampleReader::open(file, options);
    EXPECT_TRUE(reader) << file;
    if (!reader)
        return decoded;
    while (true) {
        auto next = reader->readNext();
        EXPECT_TRUE(next) << file;
        if (!next || !*next)
            break;
        for (std::size_t i = 0; i < (*next)->samples.size(); ++i)
            decoded.channels[i % std::size_t(channelCount)].push_back((*next)->samples[i]);
    }
    return decoded;
}

double peakOf(const std::vector<float>& x)
{
    double peak = 0;
    for (float v : x)
        peak = std::max(peak, double(std::abs(v)));
    return peak;
}

double rmsOf(const std::vector<float>& x, std::size_t from, std::size_t count)
{
    double sum = 0;
    for (std::size_t i = from; i < from + count && i < x.size(); ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(std::max<std::size_t>(count, 1)));
}

double db(double gain) { return 20.0 * std::log10(std::max(gain, 1e-12)); }

// Energy per octave band (centres 63 Hz to 16 kHz), in dB relative to the whole.
std::vector<double> octaveBands(const std::vector<float>& x, int rate)
{
    std::size_t size = 1;
    while (size < x.size())
        size <<= 1;
    std::vector<std::complex<double>> a(size);
    for (std::size_t i = 0; i < x.size(); ++i)
        a[i] = x[i];
    for (std::size_t i = 1, j = 0; i < size; ++i) {
        std::size_t bit = size >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= size; length <<= 1) {
        const std::complex<double> step = std::polar(1.0, -2.0 * M_PI / double(length));
        for (std::size_t i = 0; i < size; i += length) {
            std::complex<double> w = 1;
            for (std::size_t k = 0; k < length / 2; ++k, w *= step) {
                const auto u = a[i + k];
                const auto v = a[i + k + length / 2] * w;
                a[i + k] = u + v;
                a[i + k + length / 2] = u - v;
            }
        }
    }
    std::vector<double> bands(9, 0.0);
    double total = 0;
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double frequency = double(k) * rate / double(size);
        const double energy = std::norm(a[k]);
        total += energy;
        const double octave = std::log2(frequency / 62.5);
        const long band = std::lround(octave);
        if (band >= 0 && band < long(bands.size()))
            bands[std::size_t(band)] += energy;
    }
    for (double& b : bands)
        b = 10.0 * std::log10(std::max(b / total, 1e-12));
    return bands;
}

double centroidHz(const std::vector<double>& bands)
{
    double weighted = 0;
    double sum = 0;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        const double energy = std::pow(10.0, bands[b] / 10.0);
        weighted += energy * std::log2(62.5 * std::pow(2.0, double(b)));
        sum += energy;
    }
    return std::pow(2.0, weighted / sum);
}

// A short percussive sound: starts at once, stays under full scale, and dies away before it ends.
void expectCrispOneShot(const Decoded& sound, const std::string& what, double maxSeconds)
{
    const auto& x = sound.mono();
    ASSERT_FALSE(x.empty()) << what;
    EXPECT_GT(sound.seconds(), 0.03) << what;
    EXPECT_LT(sound.seconds(), maxSeconds) << what;
    const double peak = peakOf(x);
    EXPECT_GT(db(peak), -14.0) << what;
    EXPECT_LT(db(peak), -1.0) << what;
    const auto loudest = std::max_element(x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
    EXPECT_LT(double(loudest - x.begin()) / sound.rate, 0.02) << what << ": the hit must come at once";
    const std::size_t tail = std::size_t(0.003 * sound.rate);
    EXPECT_LT(db(rmsOf(x, x.size() - tail, tail)), db(peak) - 45.0) << what << ": the sound must end quietly";
}

TEST(GeneratedSounds, ClicksAreShortAndTheSoftOneIsDarkerAndQuieter)
{
    std::map<ClickSoundOption, std::pair<double, double>> measured; // peak, centroid
    for (const auto option : {ClickSoundOption::classic, ClickSoundOption::soft}) {
        const auto file = ClickSoundPlayer::soundURL(option);
        ASSERT_TRUE(file) << rawValue(option);
        const Decoded sound = decode(*file, 44100, 1);
        expectCrispOneShot(sound, file->filename().string(), 0.25);
        measured[option] = {peakOf(sound.mono()), centroidHz(octaveBands(sound.mono(), sound.rate))};
    }
    const auto [classicPeak, classicCentroid] = measured[ClickSoundOption::classic];
    const auto [softPeak, softCentroid] = measured[ClickSoundOption::soft];
    EXPECT_LT(softPeak, classicPeak);
    EXPECT_LT(softCentroid, classicCentroid * 0.7) << softCentroid << " Hz vs " << classicCentroid << " Hz";
    EXPECT_GT(softCentroid, 400.0); // a click, not a thump
}

struct PackMeasure {
    std::vector<double> bands;  // mean over the general takes
    double centroid = 0;
    double spaceCentroid = 0;
};

TEST(GeneratedSounds, KeyPacksAreDistinctKeyboardsWithTakesThatVary)
{
    std::map<KeySoundPack, PackMeasure> packs;
    for (const auto pack : allCases<KeySoundPack>()) {
        if (pack == KeySoundPack::none)
            continue;
        const std::string name(rawValue(pack));
        const auto general = KeySoundPlayer::packFileURLs(pack);
        ASSERT_GE(general.size(), 4u) << name;
        PackMeasure measure;
        measure.bands.assign(9, 0.0);
        std::set<std::vector<float>> takes;
        for (const auto& file : general) {
            const Decoded sound = decode(file, 44100, 1);
            expectCrispOneShot(sound, name + "/" + file.filename().string(), 0.45);
            takes.insert(sound.mono());
            const auto bands = octaveBands(sound.mono(), sound.rate);
            for (std::size_t b = 0; b < bands.size(); ++b)
                measure.bands[b] += bands[b] / double(general.size());
        }
        EXPECT_EQ(takes.size(), general.size()) << name << ": every take differs";
        measure.centroid = centroidHz(measure.bands);
        for (const auto category : {KeySoundKeyCategory::space, KeySoundKeyCategory::enter, KeySoundKeyCategory::backspace,
                                    KeySoundKeyCategory::tab}) {
            const auto files = KeySoundPlayer::categoryFileURLs(pack, category);
            ASSERT_GE(files.size(), 2u) << name << " " << rawValue(category);
            double centroid = 0;
            for (const auto& file : files) {
                const Decoded sound = decode(file, 44100, 1);
                expectCrispOneShot(sound, name + "/" + std::string(rawValue(category)), 0.45);
                centroid += centroidHz(octaveBands(sound.mono(), sound.rate)) / double(files.size());
            }
            if (category == KeySoundKeyCategory::space)
                measure.spaceCentroid = centroid;
        }
        // The long space bar sounds deeper than the letters.
        EXPECT_LT(measure.spaceCentroid, measure.centroid * 0.95) << name;
        packs[pack] = measure;
    }
    // Each pair of keyboards differs audibly in its spectrum: at least 1.5 dB apart on average over
    // the octave bands, or in its overall brightness.
    for (auto a = packs.begin(); a != packs.end(); ++a)
        for (auto b = std::next(a); b != packs.end(); ++b) {
            double sum = 0;
            for (std::size_t k = 0; k < a->second.bands.size(); ++k)
                sum += std::pow(a->second.bands[k] - b->second.bands[k], 2.0);
            const double distance = std::sqrt(sum / double(a->second.bands.size()));
            const double brightness = std::abs(std::log2(a->second.centroid / b->second.centroid));
            EXPECT_TRUE(distance > 1.5 || brightness > 0.15)
                << rawValue(a->first) << " and " << rawValue(b->first) << " sound alike: " << distance << " dB, "
                << brightness << " octaves";
        }
}

double integratedLoudness(const fs::path& file)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-nostats", "-i", QString::fromStdString(file.string()), "-af", "ebur128",
                            "-f", "null", "-"});
    EXPECT_TRUE(ffmpeg.waitForFinished(60000));
    const QString output = QString::fromUtf8(ffmpeg.readAll());
    const auto summary = output.lastIndexOf("Summary:");
    const auto match = QRegularExpression(R"(I:\s+(-?[0-9.]+) LUFS)").match(output, summary);
    EXPECT_TRUE(match.hasMatch()) << output.right(500).toStdString();
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

TEST(GeneratedSounds, TheMusicLibraryHoldsLevelSeamlessLoopsThatMatchTheirDigests)
{
    const auto& items = AudioLibraryItem::all();
    ASSERT_GE(items.size(), 3u);
    std::set<std::string> ids;
    std::set<std::string> styles;
    for (const AudioLibraryItem& item : items) {
        ids.insert(item.id);
        styles.insert(item.style);
        const auto file = item.fileURL();
        ASSERT_TRUE(file) << item.fileName;

        QFile in(QString::fromStdString(file->string()));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QCryptographicHash hash(QCryptographicHash::Sha256);
        ASSERT_TRUE(hash.addData(&in));
        EXPECT_EQ(hash.result().toHex().toStdString(), item.sha256) << item.fileName;

        const Decoded music = decode(*file, 48000, 2);
        EXPECT_GT(music.seconds(), 15.0) << item.fileName;
        EXPECT_LT(music.seconds(), 45.0) << item.fileName;
        EXPECT_NEAR(integratedLoudness(*file), -18.0, 1.0) << item.fileName;
        for (const auto& channel : music.channels) {
            EXPECT_LT(peakOf(channel), 0.95) << item.fileName;
            // Never a gap: every second has sound.
            for (std::size_t start = 0; start + 48000 <= channel.size(); start += 48000)
                EXPECT_GT(db(rmsOf(channel, start, 48000)), -40.0) << item.fileName << " at " << start / 48000 << " s";
            // Looping: the first samples carry on from the last (a piece made once from silence would
            // open silent or jump at the seam).
            EXPECT_GT(db(rmsOf(channel, 0, 480)), -50.0) << item.fileName << ": the opening is silent";
            std::vector<float> steps(channel.size() - 1);
            for (std::size_t n = 1; n < channel.size(); ++n)
                steps[n - 1] = std::abs(channel[n] - channel[n - 1]);
            std::nth_element(steps.begin(), steps.begin() + std::ptrdiff_t(steps.size() * 999 / 1000), steps.end());
            const float typicalLargeStep = steps[steps.size() * 999 / 1000];
            EXPECT_LE(std::abs(channel.front() - channel.back()), typicalLargeStep) << item.fileName << ": the seam jumps";
        }
        // Balanced, like music and unlike a hum or a hiss: no octave band holds most of the energy,
        // and the treble is there without dominating.
        std::vector<float> mid(music.channels[0].size());
        for (std::size_t n = 0; n < mid.size(); ++n)
            mid[n] = 0.5f * (music.channels[0][n] + music.channels[1][n]);
        const auto bands = octaveBands(mid, music.rate);
        EXPECT_LT(*std::max_element(bands.begin(), bands.end()), -1.5) << item.fileName;
        const double treble = 10.0 * std::log10(std::pow(10.0, bands[6] / 10.0) + std::pow(10.0, bands[7] / 10.0)
                                                + std::pow(10.0, bands[8] / 10.0));
        EXPECT_GT(treble, -35.0) << item.fileName;
        EXPECT_LT(treble, -8.0) << item.fileName;
    }
    EXPECT_EQ(ids.size(), items.size());
    EXPECT_GE(styles.size(), 3u);
}

} // namespace
} // namespace pal::generated_sounds_test
