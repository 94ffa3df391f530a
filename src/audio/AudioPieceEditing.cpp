// The audio lane's edits to one track's pieces. An edit that can't be honoured returns its input
// unchanged (or no id); a NaN time is never honoured.

#include "audio/AudioTimelineEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pal::AudioTimelineEngine {
namespace {

constexpr double unbounded = std::numeric_limits<double>::max();

std::optional<std::size_t> indexOf(std::span<const AudioClip> clips, const Uuid& clipID)
{
    const auto found = std::find_if(clips.begin(), clips.end(), [&](const AudioClip& c) { return c.id == clipID; });
    if (found == clips.end())
        return std::nullopt;
    return std::size_t(found - clips.begin());
}

// Where in its file a piece's sound has got to at its end.
double fileEnd(const AudioClip& clip)
{
    return clip.sourceStart + std::max(clip.timelineEnd - clip.timelineStart, 0.0);
}

} // namespace

std::optional<Uuid> splitClip(AudioTrack& track, const Uuid& clipID, double trackTime,
                              std::optional<double> sourceExtent, double assetDuration)
{
    // Written even when the split fails below, so that the pieces get stable ids.
    track.clips = effectiveClips(track, sourceExtent, assetDuration);
    const auto index = indexOf(track.clips, clipID);
    if (!index)
        return std::nullopt;
    const AudioClip piece = track.clips[*index];
    const bool roomOnBothSides = trackTime - piece.timelineStart > minimumPieceSeconds
                                 && piece.timelineEnd - trackTime > minimumPieceSeconds;
    if (!roomOnBothSides)
        return std::nullopt;

    AudioClip left = piece;
    left.id = Uuid::random();
    left.timelineEnd = trackTime;
    left.fadeOut = 0;

    AudioClip right = piece;
    do
        right.id = Uuid::random();
    while (right.id == left.id);
    right.timelineStart = trackTime;
    right.linksStartToPrevious.reset();
    right.fadeIn = 0;
    const double sourceAtSplit = piece.sourceStart + (trackTime - piece.timelineStart);
    right.sourceStart = piece.loops && assetDuration > 0 ? std::fmod(sourceAtSplit, assetDuration)
                                                         : std::min(sourceAtSplit, assetDuration);

    track.clips[*index] = left;
    track.clips.insert(track.clips.begin() + std::ptrdiff_t(*index) + 1, right);
    return left.id;
}

AudioClip trimStart(const AudioClip& clip, double requestedStart, std::optional<double> previousEnd)
{
    const double lower = previousEnd && *previousEnd >= 0 ? *previousEnd : 0.0;
    const double upper = clip.timelineEnd - minimumPieceSeconds;
    if (!(lower <= upper) || std::isnan(requestedStart))
        return clip;
    AudioClip trimmed = clip;
    trimmed.timelineStart = std::clamp(requestedStart, lower, upper);
    if (!clip.loops)
        trimmed.sourceStart = std::max(clip.sourceStart + (trimmed.timelineStart - clip.timelineStart), 0.0);
    return trimmed;
}

AudioClip trimEnd(const AudioClip& clip, double requestedEnd, std::optional<double> nextStart, double assetDuration)
{
    const double lower = clip.timelineStart + minimumPieceSeconds;
    const double sourceLimit =
        clip.loops ? unbounded : clip.timelineStart + std::max(assetDuration - clip.sourceStart, 0.0);
    const double upper = std::min(sourceLimit, nextStart.value_or(unbounded));
    if (!(lower <= upper) || std::isnan(requestedEnd))
        return clip;
    AudioClip trimmed = clip;
    trimmed.timelineEnd = std::clamp(requestedEnd, lower, upper);
    return trimmed;
}

std::pair<AudioClip, AudioClip> moveCut(const AudioClip& previous, const AudioClip& next, double requestedTime,
                                        double assetDuration)
{
    double lower = previous.timelineStart + minimumPieceSeconds;
    if (!next.loops)
        lower = std::max(lower, next.timelineStart - next.sourceStart);
    double upper = next.timelineEnd - minimumPieceSeconds;
    if (!previous.loops)
        upper = std::min(upper, previous.timelineStart + std::max(assetDuration - previous.sourceStart, 0.0));
    if (!(lower <= upper) || std::isnan(requestedTime))
        return {previous, next};

    const double cut = std::clamp(requestedTime, lower, upper);
    double source = cut - next.timelineStart + next.sourceStart;
    if (next.loops && assetDuration > 0)
        source = std::fmod(std::fmod(source, assetDuration) + assetDuration, assetDuration);
    else
        source = std::max(source, 0.0);

    std::pair<AudioClip, AudioClip> moved{previous, next};
    moved.first.timelineEnd = cut;
    moved.second.timelineStart = cut;
    moved.second.sourceStart = source;
    return moved;
}

bool isSourceContinuous(const AudioClip& first, const AudioClip& second, double assetDuration)
{
    double position = fileEnd(first);
    if (!first.loops)
        return std::abs(position - second.sourceStart) < continuityToleranceSeconds;
    if (!(assetDuration > 0))
        return false;
    position = std::fmod(position, assetDuration);
    // A loop that ends exactly on the file end goes on from 0, which is also the file end.
    return std::abs(position - second.sourceStart) < continuityToleranceSeconds
           || std::abs(position + assetDuration - second.sourceStart) < continuityToleranceSeconds;
}

std::optional<std::pair<std::size_t, std::size_t>> neighbourIndices(std::span<const AudioClip> clips,
                                                                     const Uuid& clipID, CutSide side)
{
    const auto index = indexOf(clips, clipID);
    if (!index)
        return std::nullopt;
    if (side == CutSide::after) {
        if (*index + 1 < clips.size())
            return std::pair{*index, *index + 1};
        return std::nullopt;
    }
    if (*index > 0)
        return std::pair{*index - 1, *index};
    return std::nullopt;
}

AudioCutRemovalStatus cutRemovalStatus(const AudioTrack& track, const Uuid& clipID, CutSide side,
                                       double assetDuration)
{
    const auto pair = neighbourIndices(track.clips, clipID, side);
    if (!pair)
        return AudioCutRemovalStatus::noPieceOnThatSide;
    const AudioClip& first = track.clips[pair->first];
    const AudioClip& second = track.clips[pair->second];
    if (!(std::abs(first.timelineEnd - second.timelineStart) < adjacencyToleranceSeconds))
        return AudioCutRemovalStatus::notAdjacent;
    if (!isSourceContinuous(first, second, assetDuration))
        return AudioCutRemovalStatus::notContinuous;
    if (first.loops != second.loops || first.volume != second.volume || first.isMuted != second.isMuted)
        return AudioCutRemovalStatus::settingsDiffer;
    if (first.fadeOut >= fadeToleranceSeconds || second.fadeIn >= fadeToleranceSeconds)
        return AudioCutRemovalStatus::fadeAtCut;
    return AudioCutRemovalStatus::removable;
}

std::optional<Uuid> removeCut(AudioTrack& track, const Uuid& clipID, CutSide side, double assetDuration)
{
    if (cutRemovalStatus(track, clipID, side, assetDuration) != AudioCutRemovalStatus::removable)
        return std::nullopt;
    const auto [first, second] = *neighbourIndices(track.clips, clipID, side);
    AudioClip& joined = track.clips[first];
    joined.timelineEnd = track.clips[second].timelineEnd;
    joined.fadeOut = track.clips[second].fadeOut;
    const Uuid joinedID = joined.id;
    track.clips.erase(track.clips.begin() + std::ptrdiff_t(second));
    return joinedID;
}

float waveformSample(int index, int count, const AudioClip& clip, std::span<const float> peaks, double assetDuration)
{
    if (count < 1 || peaks.empty() || !(assetDuration > 0))
        return 0;
    const double fraction = (index + 0.5) / count;
    double position = clip.sourceStart + fraction * std::max(clip.timelineEnd - clip.timelineStart, 0.0);
    if (clip.loops)
        position = std::fmod(position, assetDuration);
    else if (position < 0 || position >= assetDuration)
        return 0;
    const double scaled = position / assetDuration * double(peaks.size());
    if (std::isnan(scaled))
        return 0;
    const double last = double(peaks.size() - 1);
    return peaks[std::size_t(std::clamp(std::trunc(scaled), 0.0, last))];
}

} // namespace pal::AudioTimelineEngine
