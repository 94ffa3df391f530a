#include "audio/AudioTimelineEngine.h"

#include "project/TimeOrder.h"

#include <algorithm>
#include <cmath>

namespace pal::AudioTimelineEngine {
namespace {

bool isPositiveFinite(double value)
{
    return std::isfinite(value) && value > 0;
}

// Multiplies by a linear ramp position: 0 at or before its start, 1 past its end.
double rampFactor(double position)
{
    if (!(position > 0))
        return 0;
    return position > 1 ? 1 : position;
}

} // namespace

double playbackLength(const AudioTrack& track, std::optional<double> sourceExtent, double assetDuration)
{
    if (track.timeBase == AudioTimeBase::outputLocked)
        return assetDuration;
    if (!sourceExtent || !std::isfinite(*sourceExtent))
        return assetDuration;
    const double extent = *sourceExtent;
    if (extent > 0 && std::abs(extent - assetDuration) <= extentToleranceSeconds)
        return extent;
    return assetDuration;
}

std::vector<AudioClip> alignFullLengthClip(std::vector<AudioClip> clips, const AudioTrack& track,
                                           std::optional<double> sourceExtent, double assetDuration)
{
    const double length = playbackLength(track, sourceExtent, assetDuration);
    if (length == assetDuration || clips.size() != 1)
        return clips;
    AudioClip& only = clips.front();
    const bool coversFile = std::abs(only.timelineStart) < fullLengthToleranceSeconds
                            && std::abs(only.sourceStart) < fullLengthToleranceSeconds
                            && std::abs(only.timelineEnd - assetDuration) < fullLengthToleranceSeconds;
    if (coversFile)
        only.timelineEnd = length;
    return clips;
}

std::vector<AudioClip> effectiveClips(const AudioTrack& track, std::optional<double> sourceExtent,
                                      double assetDuration)
{
    if (!track.clips.empty()) {
        std::vector<AudioClip> sorted = track.clips;
        std::stable_sort(sorted.begin(), sorted.end(), [](const AudioClip& a, const AudioClip& b) {
            return lessNaNLast(a.timelineStart, b.timelineStart);
        });
        return alignFullLengthClip(std::move(sorted), track, sourceExtent, assetDuration);
    }
    // An infinite duration would make an endless piece; such a file plays nothing, like a missing one.
    if (!isPositiveFinite(assetDuration))
        return {};
    AudioClip whole;
    whole.id = Uuid::random();
    whole.timelineEnd = std::max(playbackLength(track, sourceExtent, assetDuration), 0.0);
    return {whole};
}

DerivedPlan derivePlan(std::span<const AudioTrack> tracks, std::span<const ClipSegment> clipSegments,
                       std::optional<double> sourceExtent, const std::unordered_map<Uuid, double>& assetDurations)
{
    DerivedPlan plan;
    for (const AudioTrack& track : tracks) {
        if (plan.effectiveClipsByTrackID.contains(track.id))
            continue;
        const auto duration = assetDurations.find(track.id);
        const double assetDuration = duration == assetDurations.end() ? 0.0 : duration->second;
        plan.effectiveClipsByTrackID.emplace(track.id, effectiveClips(track, sourceExtent, assetDuration));
    }
    for (const ClipSegment& segment : clipSegments)
        plan.clipSegmentsByID.try_emplace(segment.id, segment);
    return plan;
}

double clipGain(const AudioTrack& track, const AudioClip& clip, double trackTime)
{
    if (track.isMuted || clip.isMuted || std::isnan(trackTime))
        return 0;
    if (trackTime < clip.timelineStart || trackTime > clip.timelineEnd)
        return 0;
    const double volume = clip.volume.value_or(track.volume);
    if (!(volume > 0))
        return 0;
    double gain = std::min(volume, gainCap);
    if (clip.fadeIn > 0)
        gain *= rampFactor((trackTime - clip.timelineStart) / clip.fadeIn);
    if (clip.fadeOut > 0)
        gain *= rampFactor((clip.timelineEnd - trackTime) / clip.fadeOut);
    return gain;
}

double filePosition(const AudioClip& clip, double trackTime, double assetDuration)
{
    const double position = std::max(trackTime - clip.timelineStart, 0.0) + clip.sourceStart;
    if (clip.loops && assetDuration > 0)
        return std::fmod(position, assetDuration);
    return std::max(0.0, std::min(position, assetDuration));
}

double pieceVolume(const AudioTrack& track, const TimelineMapper& mapper,
                   const std::unordered_map<Uuid, ClipSegment>& clipSegmentsByID, double trackTime)
{
    if (track.isDetached || track.timeBase == AudioTimeBase::outputLocked)
        return 1.0;
    const auto runIndex = mapper.runIndexForSource(trackTime);
    if (!runIndex)
        return 1.0;
    const auto& segmentID = mapper.runs()[*runIndex].segmentID;
    if (!segmentID)
        return 1.0;
    const auto segment = clipSegmentsByID.find(*segmentID);
    if (segment == clipSegmentsByID.end())
        return 1.0;
    switch (track.kind) {
    case AudioTrackKind::microphone: return segment->second.microphoneVolume.value_or(1.0);
    case AudioTrackKind::system: return segment->second.systemAudioVolume.value_or(1.0);
    case AudioTrackKind::device: return segment->second.deviceAudioVolume.value_or(1.0);
    case AudioTrackKind::imported:
    case AudioTrackKind::library: return 1.0;
    }
    return 1.0;
}

} // namespace pal::AudioTimelineEngine
