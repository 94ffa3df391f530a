#include "audio/AudioActivityEnvelope.h"

#include "audio/AudioTimelineEngine.h"
#include "project/TimeOrder.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double noiseFloorPercentile = 0.2;
constexpr double speechReferencePercentile = 0.75;

struct SpeechRule {
    double levelCap;
    double speechReferenceFraction;
    double noiseFloorMultiple;
};

// -24, -36 and -48 dBFS caps: the more sensitive, the quieter a voice may be and still duck.
constexpr SpeechRule speechRule(AudioDuckingSensitivity sensitivity)
{
    switch (sensitivity) {
    case AudioDuckingSensitivity::low: return {0.06309573444801933, 0.65, 3.5};
    case AudioDuckingSensitivity::medium: return {0.015848931924611134, 0.45, 2.5};
    case AudioDuckingSensitivity::high: return {0.003981071705534973, 0.3, 1.75};
    }
    return {0.015848931924611134, 0.45, 2.5};
}

constexpr double enhancementTargetLevel = 0.158;
constexpr double minimumEnhancementGain = 0.25;
constexpr double maximumEnhancementGain = 3.98;
constexpr double noiseGateFloorMultiple = 2.5;
// Below this level a window is quiet whatever the floor says.
constexpr double noiseGateAbsoluteLevel = 0.008;
constexpr double noiseGateAttenuation = 0.18;

// A window index from a non-negative count of windows, limited to the last window.
std::size_t windowIndex(double windows, std::size_t count)
{
    if (!(windows > 0))
        return 0;
    return std::size_t(std::min(windows, double(count - 1)));
}

} // namespace

AudioActivityEnvelope AudioActivityEnvelope::fromRms(std::vector<float> rms)
{
    AudioActivityEnvelope envelope;
    const std::size_t n = rms.size();
    if (n > 0) {
        std::vector<float> sorted = rms;
        std::sort(sorted.begin(), sorted.end(), [](float a, float b) { return lessNaNLast(a, b); });
        const auto floorIndex = std::size_t(noiseFloorPercentile * double(n));
        const float floor = sorted[floorIndex > 0 ? floorIndex - 1 : 0];
        const float reference = sorted[std::min(n - 1, std::size_t(speechReferencePercentile * double(n)))];
        envelope.noiseFloor = std::isnan(floor) ? 0.0 : double(floor);
        envelope.speechReference = reference >= minimumSpeechReference ? double(reference) : minimumSpeechReference;
    }
    envelope.rms = std::move(rms);
    return envelope;
}

float AudioActivityEnvelope::level(double seconds) const
{
    if (rms.empty())
        return 0;
    return rms[windowIndex(std::trunc(seconds / windowSeconds), rms.size())];
}

double AudioActivityEnvelope::speechThreshold(AudioDuckingSensitivity sensitivity) const
{
    const SpeechRule rule = speechRule(sensitivity);
    return std::max(rule.noiseFloorMultiple * noiseFloor,
                    std::min(rule.speechReferenceFraction * speechReference, rule.levelCap));
}

bool AudioActivityEnvelope::speechIsActive(double seconds, AudioDuckingSensitivity sensitivity) const
{
    if (rms.empty() || std::isnan(seconds))
        return false;
    const double threshold = speechThreshold(sensitivity);
    const double from = std::max(seconds - speechLookBackSeconds, 0.0);
    const double to = std::min(seconds + speechLookAheadSeconds, double(rms.size() - 1) * windowSeconds);
    if (from > to)
        return false;
    const std::size_t first = windowIndex(std::floor(from / windowSeconds), rms.size());
    const std::size_t last = windowIndex(std::ceil(to / windowSeconds), rms.size());
    for (std::size_t i = first; i <= last; ++i) {
        if (rms[i] >= threshold)
            return true;
    }
    return false;
}

double AudioActivityEnvelope::enhancementGain(const std::optional<MicrophoneEnhancementSettings>& settings,
                                              double seconds) const
{
    if (!settings || rms.empty())
        return 1.0;
    double gain = 1.0;
    if (settings->normalizationEnabled)
        gain = std::clamp(enhancementTargetLevel / speechReference, minimumEnhancementGain, maximumEnhancementGain);
    if (settings->noiseReductionEnabled) {
        const double gate = std::max(noiseGateFloorMultiple * noiseFloor, noiseGateAbsoluteLevel);
        if (level(seconds) < gate)
            gain *= noiseGateAttenuation;
    }
    return gain;
}

double AudioActivityEnvelope::duckingGain(std::span<const AudioTrack> tracks, const AudioDuckingSettings& ducking,
                                          const TimelineMapper& mapper,
                                          const std::unordered_map<Uuid, double>& assetDurations,
                                          const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                                          const std::unordered_map<Uuid, std::vector<AudioClip>>& clipsByTrackID,
                                          double timelineTime)
{
    if (!ducking.isEnabled)
        return 1.0;
    for (const AudioTrack& track : tracks) {
        if (track.role != AudioTrackRole::voice || track.isMuted)
            continue;
        const auto envelope = envelopes.find(track.id);
        if (envelope == envelopes.end())
            continue;
        const std::optional<double> trackTime = track.timeBase == AudioTimeBase::outputLocked
                                                    ? std::optional(timelineTime)
                                                    : mapper.sourceTime(timelineTime);
        if (!trackTime)
            continue;
        const auto clips = clipsByTrackID.find(track.id);
        if (clips == clipsByTrackID.end())
            continue;
        const auto duration = assetDurations.find(track.id);
        const double assetDuration = duration == assetDurations.end() ? 0.0 : duration->second;
        for (const AudioClip& clip : clips->second) {
            if (!(clip.timelineStart <= *trackTime && *trackTime < clip.timelineEnd) || clip.isMuted)
                continue;
            if (!(AudioTimelineEngine::clipGain(track, clip, *trackTime) > 0))
                continue;
            const double position = AudioTimelineEngine::filePosition(clip, *trackTime, assetDuration);
            if (envelope->second.speechIsActive(position, ducking.sensitivity))
                return std::pow(10.0, ducking.reductionDB / 20.0);
        }
    }
    return 1.0;
}

} // namespace pal
