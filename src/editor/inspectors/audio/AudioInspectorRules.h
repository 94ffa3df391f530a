#pragma once
// The rules of the audio tab that need no widgets: which captured tracks are listed and in what
// order, how long a piece's fades may be, what a cut's status tells the user, and where a new
// music or imported piece lies.

#include "audio/AudioTimelineEngine.h"
#include "project/AudioTrack.h"
#include "project/RecordingProject.h"

#include <QString>

#include <optional>
#include <vector>

namespace pal::audioinspector {

// The first track of each captured kind, in the order system audio, microphone, device audio,
// whatever their order in the project; a second track of a kind is not listed.
std::vector<AudioTrack> capturedTracks(const RecordingProject& project);

// The track a row still draws while it is torn down after its track went away.
AudioTrack standByTrack();

// The most a fade of the piece may last: half the piece, at least 0.1 s, at most 5 s.
double fadeLimit(const AudioClip& clip);

// The hover help of a cut button; empty when there is no piece on that side.
QString cutHelpText(AudioCutRemovalStatus status);

// A new library piece runs from the playhead to the end of the timeline, never shorter than this.
inline constexpr double shortestLibraryPieceSeconds = 0.15;
// Music added at the playhead: where its piece ends. A library piece loops to the end of the
// timeline; an imported file plays once, cut at the end. Empty when an imported file would leave
// less than the shortest piece.
double libraryPieceEnd(double playhead, double timelineEnd);
std::optional<double> importedPieceEnd(double playhead, double fileDuration, double timelineEnd);

} // namespace pal::audioinspector
