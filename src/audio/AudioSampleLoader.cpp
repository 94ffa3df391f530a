#include "audio/AudioSampleLoader.h"

#include "platform/log/AppLog.h"
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// Float to signed 16 bits as the decoder's converter rounds: ×32768, to nearest, clipped.
std::int32_t toPcm16(float sample)
{
    if (std::isnan(sample))
        return 0;
    const float scaled = sample * 32768.0f;
    if (scaled >= 32767.0f)
        return 32767;
    if (scaled <= -32768.0f)
        return -32768;
    return std::int32_t(std::nearbyint(scaled));
}

// Every channel counts the same. The resampler's own mixes keep √½ of a stereo channel and weigh
// the channels of surround layouts differently, which would make the same sound read louder in more
// channels.
void averageChannels(std::span<const float> interleaved, int channels, std::vector<float>& mono)
{
    mono.resize(interleaved.size() / std::size_t(channels));
    const float share = 1.0f / float(channels);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += interleaved[i * std::size_t(channels) + std::size_t(c)];
        mono[i] = sum * share;
    }
}

// A read that ends this much before the duration the file states is worth a line in the log.
constexpr double earlyEndToleranceSeconds = 0.1;
// More channels than this are mixed down by the reader before the average.
constexpr int maxReadChannels = 8;

AudioFileAnalysis resultWithoutSamples(double duration, const AudioAnalysisOptions& options)
{
    AudioFileAnalysis result;
    result.duration = duration;
    if (options.peakCount)
        result.peaks.emplace();
    if (options.includesActivity)
        result.activity = AudioActivityEnvelope{};
    return result;
}

} // namespace

std::vector<std::string> audioFileDemuxers()
{
    std::vector<std::string> names = MediaOpenOptions::movFamilyDemuxers();
    names.insert(names.end(), {"wav", "mp3", "aiff", "caf", "aac", "flac"});
    return names;
}

AudioAnalysisAccumulator::AudioAnalysisAccumulator(double duration, std::optional<int> peakCount,
                                                   bool includesActivity)
    : m_duration(duration), m_includesActivity(includesActivity)
{
    if (peakCount)
        m_peaks.emplace(std::size_t(std::max(*peakCount, 0)), 0.0f);
}

void AudioAnalysisAccumulator::add(std::span<const float> monoSamples)
{
    const std::size_t bucketCount = m_peaks ? m_peaks->size() : 0;
    const double lastBucket = double(bucketCount) - 1;
    for (const float sample : monoSamples) {
        const std::int32_t pcm = toPcm16(sample);
        if (bucketCount > 0) {
            // Samples past the stated duration go to the last bucket; a NaN position to the first.
            const double bucket = double(m_sampleCount) / sampleRate / m_duration * double(bucketCount);
            const std::size_t index = bucket >= lastBucket ? bucketCount - 1 : bucket > 0 ? std::size_t(bucket) : 0;
            const float magnitude = float(std::abs(pcm)) / float(fullScale);
            float& peak = (*m_peaks)[index];
            peak = std::max(peak, magnitude);
        }
        ++m_sampleCount;
        if (m_includesActivity) {
            const double value = pcm / fullScale;
            m_windowSum += value * value;
            if (++m_windowCount == activityWindowSamples) {
                m_rms.push_back(float(std::sqrt(m_windowSum / double(activityWindowSamples))));
                m_windowSum = 0;
                m_windowCount = 0;
            }
        }
    }
}

AudioFileAnalysis AudioAnalysisAccumulator::finish() &&
{
    AudioFileAnalysis result;
    result.duration = m_duration;
    if (m_peaks) {
        if (m_sampleCount == 0)
            m_peaks->clear();
        const float loudest = m_peaks->empty() ? 0.0f : *std::max_element(m_peaks->begin(), m_peaks->end());
        if (loudest > minimumPeakToNormalize) {
            const float gain = std::min(peakTarget / loudest, maximumPeakGain);
            for (float& peak : *m_peaks)
                peak *= gain;
        }
        result.peaks = std::move(m_peaks);
    }
    if (m_includesActivity) {
        if (m_windowCount > 0)
            m_rms.push_back(float(std::sqrt(m_windowSum / double(m_windowCount))));
        result.activity = AudioActivityEnvelope::fromRms(std::move(m_rms));
    }
    return result;
}

std::expected<AudioFileAnalysis, MediaError> analyzeAudioFile(const std::filesystem::path& path,
                                                              const AudioAnalysisOptions& options)
{
    if (options.peakCount && *options.peakCount < 0)
        return std::unexpected(MediaError::invalidRequest);
    MediaOpenOptions open;
    open.allowedDemuxers = audioFileDemuxers();
    open.stopToken = options.stopToken;

    const auto info = probeMedia(path, open);
    if (!info)
        return std::unexpected(info.error());
    if (info->audioTracks.empty())
        return std::unexpected(MediaError::noAudioTrack);
    if (options.stopToken.stop_requested())
        return std::unexpected(MediaError::cancelled);
    const double duration = info->duration ? info->duration->seconds() : std::nan("");
    if (!std::isfinite(duration) || !(duration > 0))
        return resultWithoutSamples(duration, options);

    if (options.stopToken.stop_requested())
        return std::unexpected(MediaError::cancelled);
    // Read with the file's own channels, so that none is mixed into another before the average.
    AudioReadOptions readOptions;
    readOptions.open = open;
    readOptions.sampleRate = AudioAnalysisAccumulator::sampleRate;
    readOptions.channelCount = std::clamp(info->audioTracks.front().channelCount, 1, maxReadChannels);
    auto reader = AudioSampleReader::open(path, readOptions);
    if (!reader)
        return std::unexpected(reader.error());

    AudioAnalysisAccumulator accumulator(duration, options.peakCount, options.includesActivity);
    std::vector<float> mono;
    std::optional<MediaError> readError;
    for (;;) {
        if (options.stopToken.stop_requested())
            return std::unexpected(MediaError::cancelled);
        auto run = reader->readNext();
        if (!run) {
            if (run.error() == MediaError::cancelled)
                return std::unexpected(MediaError::cancelled);
            readError = run.error(); // a damaged stretch ends the data; what was read still counts
            break;
        }
        if (!*run)
            break;
        const AudioSamples& samples = **run;
        // Runs come in file time; sound that starts late is placed after silence.
        const auto start = std::uint64_t(std::max<std::int64_t>(samples.time.value, 0));
        while (accumulator.sampleCount() < start) {
            mono.assign(std::size_t(std::min<std::uint64_t>(start - accumulator.sampleCount(), 65536)), 0.0f);
            accumulator.add(mono);
        }
        averageChannels(samples.samples, samples.channelCount, mono);
        accumulator.add(mono);
    }
    const double readSeconds = double(accumulator.sampleCount()) / AudioAnalysisAccumulator::sampleRate;
    if (readError) {
        AppLog::warning(LogCategory::audio, "Audio file %{private}s couldn't be read past %f of its %f s: %{public}s",
                        {path, readSeconds, duration, mediaErrorDescription(*readError)});
    } else if (readSeconds < duration - earlyEndToleranceSeconds) {
        AppLog::warning(LogCategory::audio, "Audio file %{private}s ends early, at %f of its %f s",
                        {path, readSeconds, duration});
    }
    return std::move(accumulator).finish();
}

std::expected<AudioActivityEnvelope, MediaError> AudioActivityEnvelope::analyze(const std::filesystem::path& path,
                                                                                std::stop_token stopToken)
{
    AudioAnalysisOptions options;
    options.includesActivity = true;
    options.stopToken = std::move(stopToken);
    auto analysis = analyzeAudioFile(path, options);
    if (analysis)
        return analysis->activity.value_or(AudioActivityEnvelope{});
    if (analysis.error() == MediaError::cancelled)
        return std::unexpected(MediaError::cancelled);
    AppLog::error(LogCategory::audio, "Couldn't analyze voice activity: %{public}s",
                  {mediaErrorDescription(analysis.error())});
    return AudioActivityEnvelope{};
}

} // namespace pal
