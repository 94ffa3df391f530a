#pragma once
// Edits of a whole project that follow a change of the Clip track: a piece's speed, deleting a
// piece (ripple or lift), closing an empty stretch. Media overlays, audio clips on output time,
// key-sound pieces and the pieces of a detached camera move with the Clip track; zooms, flags,
// typing suggestions, audio on source time and all settings never change here.
//
// Each edit is a pure function; a project-wide edit that does not apply returns nothing.

#include "project/AudioTrack.h"
#include "project/ClipSegment.h"
#include "project/ClipSegmentEdits.h"
#include "project/MediaOverlay.h"
#include "project/RecordingProject.h"
#include "project/SliceDeleteMode.h"
#include "project/TimelineMapper.h"
#include "project/Uuid.h"

#include <optional>
#include <span>
#include <vector>

namespace pal::sliceedit {

// Touching instants, and the smallest change that moves anything else: the clip edits' tolerance.
constexpr double toleranceSeconds = clipedit::cutToleranceSeconds;
// A cut that takes a whole track leaves a stand-in of the first piece, at most as long as the
// shortest piece an edit leaves, and 0.01 s when the piece was shorter still.
constexpr double shortestKeptPieceSeconds = clipedit::shortestPieceSeconds;
constexpr double stubSeconds = 0.01;

// Whether the project differs from the whole recording played once: pieces on any track, clips of
// an audio track on source time, or a trim narrower than 0...sourceDuration by more than 0.001 s.
bool hasCutsOrTrims(const RecordingProject& project, double sourceDuration);

// The Clip piece at the new speed (0.25...4), the later clip pieces moved; when its end moves by
// more than 0.001 s, overlays, output-locked audio clips and key-sound pieces from its old end on
// move with it, and a detached camera gets the same speed under the same stretch of the recording.
std::optional<RecordingProject> settingClipSpeed(const RecordingProject& project, const Uuid& id, double speed);

// Nothing for an unknown id or the last piece. Lift leaves the piece's span empty; ripple closes it.
std::optional<RecordingProject> deletingClipPiece(const RecordingProject& project, const Uuid& id,
                                                  SliceDeleteMode mode);

// Closes the gap of the Clip track under a timeline time; nothing unless a gap longer than 0.001 s
// lies there.
std::optional<RecordingProject> closingGap(const RecordingProject& project, double timelineTime);

// The project with `clips` as its Clip track and the timeline range start...end cut out of every
// list placed on the timeline. Source bounds of the other tracks come from the project as given.
RecordingProject rippleRemovingRange(const RecordingProject& project, std::vector<ClipSegment> clips, double start,
                                     double end);

// Piece list with the range cut out: pieces after it move back, pieces across it are split (the
// right part gets a new id) or shortened. A track never loses its last piece.
std::vector<ClipSegment> removingTimelineRange(std::vector<ClipSegment> pieces, double start, double end,
                                               double lower, double upper);
// `result`, or when a cut emptied it, a short stand-in for the first piece of `before` at `start`.
std::vector<ClipSegment> keepingOnePiece(std::vector<ClipSegment> result, const std::vector<ClipSegment>& before,
                                         double start);
// Pieces starting at `time` or later (within 0.001 s) move by delta, never before 0; order kept.
std::vector<ClipSegment> shiftingPieces(std::vector<ClipSegment> pieces, double time, double delta);

// Overlays with the range cut out of their time on screen; those left shorter than 0.001 s go.
std::vector<MediaOverlay> removingTimelineRange(std::vector<MediaOverlay> overlays, double start, double end);

std::vector<AudioClip> removingTimelineRange(std::vector<AudioClip> clips, double start, double end);
std::vector<AudioClip> keepingOneClip(std::vector<AudioClip> result, const std::vector<AudioClip>& before,
                                      double start);

// How a key press at a source time sounds on a key-sound track: key-sound tracks are read only by
// source time. An empty track sounds every press at the default volume; with pieces, a press that
// no piece holds, or that lies in a gap or a muted piece, is silent.
struct KeySoundLoudness {
    enum class Kind { silent, standard, own };
    Kind kind = Kind::standard;
    double volume = 0; // only for `own`

    bool operator==(const KeySoundLoudness&) const = default;
};
KeySoundLoudness keySoundLoudness(const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundPieces,
                                  double sourceTime);

// The source stretch the Clip track shows (smallest start to largest end of its content), or the
// trim range when it shows nothing: the range over which camera and key-sound tracks are laid out.
TrimRange sourceSpan(const RecordingProject& project);

} // namespace pal::sliceedit
