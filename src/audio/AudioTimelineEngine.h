#pragma once
// Which pieces of its file each audio track plays, how loud a piece is at a moment, and the edits the
// audio lane makes to a track's pieces. Pure functions of their arguments (only fresh piece ids are
// drawn at random); safe on any thread.
//
// Times of pieces are track times: source seconds for a sourceLocked track, output timeline seconds
// for an outputLocked one. The file position at track time t is sourceStart + (t - timelineStart),
// wrapped by the file duration when the piece loops.

#include "project/AudioTrack.h"
#include "project/ClipSegment.h"
#include "project/TimelineMapper.h"
#include "project/Uuid.h"

#include <cstddef>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pal {

// Whether the cut beside a piece can be removed, and if not, why. The values are stable codes.
enum class AudioCutRemovalStatus {
    noPieceOnThatSide = 0,
    notAdjacent = 1,
    notContinuous = 2,
    settingsDiffer = 3,
    fadeAtCut = 4,
    removable = 5,
};

// The cut just before a piece or just after it.
enum class CutSide { before, after };

namespace AudioTimelineEngine {

// A captured file this close to the recording's source extent counts as exactly as long.
constexpr double extentToleranceSeconds = 0.1;
// How closely a lone stored piece must cover the whole file to follow the extent.
constexpr double fullLengthToleranceSeconds = 0.001;
// A piece's own volume never amplifies.
constexpr double gainCap = 1.0;
// A split needs more than this on both sides; trims and cut moves never leave less.
constexpr double minimumPieceSeconds = 0.15;
constexpr double adjacencyToleranceSeconds = 0.001;
constexpr double continuityToleranceSeconds = 0.001;
// A fade shorter than this at a cut is inaudible.
constexpr double fadeToleranceSeconds = 0.001;

// What every track plays, built once per project state.
struct DerivedPlan {
    std::unordered_map<Uuid, std::vector<AudioClip>> effectiveClipsByTrackID;
    std::unordered_map<Uuid, ClipSegment> clipSegmentsByID;

    bool operator==(const DerivedPlan&) const = default;
};

// Length of the implicit whole-file piece: the file duration, or the source extent when a
// sourceLocked file is within the tolerance of it.
double playbackLength(const AudioTrack& track, std::optional<double> sourceExtent, double assetDuration);

// Stretches a lone piece that covers the whole file to the playback length; else the list unchanged.
std::vector<AudioClip> alignFullLengthClip(std::vector<AudioClip> clips, const AudioTrack& track,
                                           std::optional<double> sourceExtent, double assetDuration);

// The stored pieces sorted by start (stable), or one implicit whole-file piece with a fresh id when
// none are stored; nothing for a file without a positive finite duration.
std::vector<AudioClip> effectiveClips(const AudioTrack& track, std::optional<double> sourceExtent,
                                      double assetDuration);

// The first track and the first Clip piece of an id win; a track without a duration entry has
// duration 0.
DerivedPlan derivePlan(std::span<const AudioTrack> tracks, std::span<const ClipSegment> clipSegments,
                       std::optional<double> sourceExtent, const std::unordered_map<Uuid, double>& assetDurations);

// The piece's volume (or the track's), capped at 1, with its linear fades; 0 outside the piece
// (both ends count as inside) and when muted.
double clipGain(const AudioTrack& track, const AudioClip& clip, double trackTime);

// The file position a piece plays at a track time inside it: wrapped by the file duration when the
// piece loops, else kept within the file.
double filePosition(const AudioClip& clip, double trackTime, double assetDuration);

// The Clip piece's volume for this kind of captured audio at a source time; 1 wherever it doesn't
// apply. Not clamped.
double pieceVolume(const AudioTrack& track, const TimelineMapper& mapper,
                   const std::unordered_map<Uuid, ClipSegment>& clipSegmentsByID, double trackTime);

// Editing. The caller commits the results and records the undo step.

// Stores the effective pieces in the track (also when the split fails), then splits the piece at t
// into two pieces with fresh ids. Returns the left half's id.
std::optional<Uuid> splitClip(AudioTrack& track, const Uuid& clipID, double trackTime,
                              std::optional<double> sourceExtent, double assetDuration);

// previousEnd: the end of the piece before it, if any.
AudioClip trimStart(const AudioClip& clip, double requestedStart, std::optional<double> previousEnd);
// nextStart: the start of the piece after it, if any.
AudioClip trimEnd(const AudioClip& clip, double requestedEnd, std::optional<double> nextStart, double assetDuration);
// Moves the cut shared by two touching pieces, within what both pieces and the file allow.
std::pair<AudioClip, AudioClip> moveCut(const AudioClip& previous, const AudioClip& next, double requestedTime,
                                        double assetDuration);

// Reads the track's stored pieces in stored order.
AudioCutRemovalStatus cutRemovalStatus(const AudioTrack& track, const Uuid& clipID, CutSide side,
                                       double assetDuration);
// Joins the two pieces at the cut when it is removable; returns the joined piece's id (the first
// piece's).
std::optional<Uuid> removeCut(AudioTrack& track, const Uuid& clipID, CutSide side, double assetDuration);
// Whether the second piece's sound continues where the first's ends.
bool isSourceContinuous(const AudioClip& first, const AudioClip& second, double assetDuration);
// The indices of the two pieces at the cut beside a piece.
std::optional<std::pair<std::size_t, std::size_t>> neighbourIndices(std::span<const AudioClip> clips,
                                                                     const Uuid& clipID, CutSide side);

// The peak to draw in display column `index` of `count` across the piece, from the whole file's peaks.
float waveformSample(int index, int count, const AudioClip& clip, std::span<const float> peaks, double assetDuration);

} // namespace AudioTimelineEngine
} // namespace pal
