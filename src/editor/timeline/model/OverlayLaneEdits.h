#pragma once
// The edits of the overlay rows as pure functions of the project: a drag step, the block menu's
// duplicate and delete (a picked file comes in through the Overlays tab's import). Overlays are stored in
// timeline time, so nothing is converted. An edit of an overlay that is gone gives nothing.

#include "project/MediaOverlay.h"
#include "project/RecordingProject.h"
#include "project/Uuid.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pal::timeline::overlaylane {

// One above the front-most overlay, or `whenEmpty` without overlays.
std::int64_t frontZIndex(std::span<const MediaOverlay> overlays, std::int64_t whenEmpty);

struct AddedOverlay {
    RecordingProject project;
    Uuid id;
};

// The project with the overlay appended.
AddedOverlay addingOverlay(const RecordingProject& project, MediaOverlay overlay);
// A copy in front of every overlay, right after the original but moved back to end by the timeline's
// end (from 0 when longer than the timeline). The copy shares the original's media file.
std::optional<AddedOverlay> duplicatingOverlay(const RecordingProject& project, const MediaOverlay& original,
                                               double timelineDuration);
// A drag step: the stored overlay with the edited one's id replaced whole.
std::optional<RecordingProject> updatingOverlay(const RecordingProject& project, const MediaOverlay& edited);
// The overlay's media file stays in the package.
std::optional<RecordingProject> deletingOverlay(const RecordingProject& project, const Uuid& id);

} // namespace pal::timeline::overlaylane
