#include "audio/MixdownPlan.h"

#include <algorithm>
#include <cmath>

namespace pal::AudioMixer {

namespace {

// Stretches this close to nothing, or this close to a file's end, are not placed.
constexpr double placementGuardSeconds = 0.001;

} // namespace

std::vector<MixdownRange> insertCapturedRanges(std::span<const AudioClip> clips, const TimelineMapper& mapper,
                                               double assetDuration)
{
    std::vector<MixdownRange> ranges;
    for (const TimelineMapper::Run& run : mapper.runs()) {
        for (const AudioClip& clip : clips) {
            // A gap shows no source time, so nothing is ever placed in one.
            const double lo = std::max(run.sourceStart, clip.timelineStart);
            const double hi = std::min(run.sourceEnd, clip.timelineEnd);
            if (!(lo < hi))
                continue;
            const double fileStart = (lo - clip.timelineStart) + clip.sourceStart;
            const double fileEnd = std::min(fileStart + (hi - lo), assetDuration);
            if (!(fileStart < fileEnd))
                continue;
            ranges.push_back(MixdownRange{
                .fileStart = fileStart,
                .fileDuration = fileEnd - fileStart,
                .timelineStart = run.timelineStart + (lo - run.sourceStart) / run.speed,
                .speed = run.speed,
            });
        }
    }
    return ranges;
}

std::vector<MixdownRange> insertAddedRanges(std::span<const AudioClip> clips, double assetDuration,
                                            double timelineDuration)
{
    std::vector<MixdownRange> ranges;
    for (const AudioClip& clip : clips) {
        double start = std::max(clip.timelineStart, 0.0);
        const double end = std::min(clip.timelineEnd, timelineDuration);
        // Moving a start before 0 up to 0 doesn't move the file position with it.
        double source = std::min(std::max(clip.sourceStart, 0.0), assetDuration);
        const double limit = end - placementGuardSeconds;
        if (!(start < limit))
            continue;
        for (;;) {
            if (!(source < assetDuration - placementGuardSeconds)) {
                if (!clip.loops)
                    break;
                source = 0;
            }
            const double length = std::min(assetDuration - source, end - start);
            if (!(length > 0))
                break;
            ranges.push_back(MixdownRange{.fileStart = source, .fileDuration = length, .timelineStart = start});
            if (!clip.loops)
                break;
            start += length;
            if (!(start < limit))
                break;
            source += length;
        }
    }
    return ranges;
}

std::vector<DuckingStep> duckingCurve(std::span<const AudioTrack> tracks, const AudioDuckingSettings& ducking,
                                      const TimelineMapper& mapper, const std::unordered_map<Uuid, double>& assetDurations,
                                      const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                                      const std::unordered_map<Uuid, std::vector<AudioClip>>& clipsByTrackID)
{
    std::vector<DuckingStep> steps;
    const double total = mapper.timelineDuration();
    if (!(total > 0))
        return steps;
    const double settle = std::log(duckingSettleFraction);
    double gain = 1.0;
    // t grows by adding the step, as the steps' own starts do; so the last step is the short one.
    for (double t = 0;;) {
        const double next = t + automationStepSeconds;
        const double end = std::min(next, total);
        const double target =
            AudioActivityEnvelope::duckingGain(tracks, ducking, mapper, assetDurations, envelopes, clipsByTrackID, end);
        const double dt = end - t;
        const double tau = target < gain ? ducking.attack : ducking.release;
        double newGain = target;
        if (tau > 0) {
            const double share = std::min(1.0 - std::exp(std::max(dt, 0.0) * settle / tau), 1.0);
            newGain = gain + (target - gain) * share;
        }
        steps.push_back(DuckingStep{.start = t, .duration = dt, .startGain = gain, .endGain = newGain});
        if (!(next < total))
            break;
        gain = newGain;
        t = next;
    }
    return steps;
}

double trackVolume(const AudioTrack& track, double timelineTime, double duckingGain, const TimelineMapper& mapper,
                   double assetDuration, const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                   const AudioTimelineEngine::DerivedPlan& plan)
{
    double trackTime = timelineTime;
    if (track.timeBase == AudioTimeBase::sourceLocked) {
        const auto source = mapper.sourceTime(timelineTime);
        if (!source)
            return 0;
        trackTime = *source;
    }
    const auto pieces = plan.effectiveClipsByTrackID.find(track.id);
    if (pieces == plan.effectiveClipsByTrackID.end())
        return 0;
    const auto piece = std::find_if(pieces->second.begin(), pieces->second.end(), [&](const AudioClip& clip) {
        return clip.timelineStart <= trackTime && trackTime < clip.timelineEnd;
    });
    if (piece == pieces->second.end())
        return 0;

    const double base = AudioTimelineEngine::clipGain(track, *piece, trackTime)
        * AudioTimelineEngine::pieceVolume(track, mapper, plan.clipSegmentsByID, trackTime);
    double enhancement = 1;
    if (track.kind == AudioTrackKind::microphone) {
        if (const auto envelope = envelopes.find(track.id); envelope != envelopes.end()) {
            const double position = AudioTimelineEngine::filePosition(*piece, trackTime, assetDuration);
            enhancement = envelope->second.enhancementGain(track.microphoneEnhancement, position);
        }
    }
    const double duck = track.role == AudioTrackRole::music ? duckingGain : 1.0;
    return base * enhancement * duck;
}

std::vector<VolumeRamp> volumeAutomation(const AudioTrack& track, std::span<const DuckingStep> curve,
                                         const TimelineMapper& mapper, double assetDuration,
                                         const std::unordered_map<Uuid, AudioActivityEnvelope>& envelopes,
                                         const AudioTimelineEngine::DerivedPlan& plan)
{
    std::vector<VolumeRamp> ramps;
    ramps.reserve(curve.size());
    for (const DuckingStep& step : curve) {
        const double end = step.start + step.duration;
        const double startVolume = trackVolume(track, step.start, step.startGain, mapper, assetDuration, envelopes, plan);
        const double endVolume = trackVolume(track, std::max(step.start, end - automationEndOffsetSeconds), step.endGain,
                                             mapper, assetDuration, envelopes, plan);
        ramps.push_back(VolumeRamp{step.start, step.duration, float(startVolume), float(endVolume)});
    }
    return ramps;
}

} // namespace pal::AudioMixer
