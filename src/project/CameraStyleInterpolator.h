#pragma once
// The camera track's pieces while the camera follows the Clip track: derived from the clip pieces
// whenever they are needed, never stored. They carry only timing and camera look; ids are those of
// the clip pieces they come from (the project's own id for a project without clip pieces), so a
// camera piece found at a timeline run matches the run's piece id.
//
// Pieces are put in timeline order with clipedit::sortByTimelineStart, the same order the cut test
// uses.

#include "project/ClipSegment.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <vector>

namespace pal::CameraStyleInterpolator {

constexpr double minimumCameraSpeed = 0.25;
constexpr double maximumCameraSpeed = 4.0;

// Sorted by timeline start, neighbours whose cut can be removed joined. Empty when the clip pieces
// normalize to nothing.
std::vector<ClipSegment> cameraPieces(const RecordingProject& project);

// Sorts, then joins each piece into the one before it wherever the cut between them could be
// removed; the joined piece keeps the first one's id, start, speed and style.
std::vector<ClipSegment> mergingContiguousPieces(std::vector<ClipSegment> pieces);

// The camera track's time mapping, given the Clip track's. A camera that follows the Clip track maps
// as it does. A detached camera maps its own pieces (or, without any, those derived from the clip
// pieces) over the trim range; with pieces of its own, over the source the Clip track shows, so that
// its pieces line up with the footage they were cut against.
TimelineMapper cameraTrackMapper(const RecordingProject& project, const TimelineMapper& screenMapper);

// The source span the camera track is laid over: the trim range, or, for a detached camera with
// pieces of its own, the source the Clip track shows (the trim range when it shows none).
TrimRange cameraTimelineExtent(const RecordingProject& project, const TimelineMapper& screenMapper);

} // namespace pal::CameraStyleInterpolator
