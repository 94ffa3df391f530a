#pragma once
// Removing an audio clip or a whole audio track from a project. Captured tracks (microphone,
// system and device audio) are never removed: they belong to the recording.

#include "project/AudioTrack.h"
#include "project/RecordingProject.h"
#include "project/Uuid.h"

#include <optional>

namespace pal {

// Nothing when no track has the id. A track with fewer than two stored clips goes as a whole
// (removingAudioTrack); otherwise every clip of that id leaves it (the project comes back unchanged
// when none has the id).
std::optional<RecordingProject> removingAudioClip(const RecordingProject& project, const Uuid& trackID,
                                                  const Uuid& clipID);

// Nothing for a captured track; otherwise the project without the tracks of the track's id.
std::optional<RecordingProject> removingAudioTrack(const RecordingProject& project, const AudioTrack& track);

} // namespace pal
