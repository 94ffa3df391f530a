#include "project/CameraStyleInterpolator.h"

#include "project/ClipSegmentEdits.h"

#include <algorithm>
#include <cmath>

namespace pal::CameraStyleInterpolator {
namespace {

double cameraSpeed(double speed)
{
    if (!(speed > minimumCameraSpeed))
        return minimumCameraSpeed;
    return speed > maximumCameraSpeed ? maximumCameraSpeed : speed;
}

std::vector<ClipSegment> basePieces(const RecordingProject& project)
{
    if (!project.clipSegments.empty())
        return clipedit::normalizedSegments(project.clipSegments, project.trimRange);
    // A piece with an endless source could be neither played nor saved.
    if (!std::isfinite(project.trimRange.start) || !std::isfinite(project.trimRange.end))
        return {};
    ClipSegment whole;
    whole.id = project.id;
    whole.sourceStart = project.trimRange.start;
    whole.sourceEnd = project.trimRange.end;
    whole.timelineStart = 0;
    whole.speed = 1;
    return {whole};
}

} // namespace

std::vector<ClipSegment> cameraPieces(const RecordingProject& project)
{
    std::vector<ClipSegment> pieces;
    for (const auto& base : basePieces(project)) {
        ClipSegment camera;
        camera.id = base.id;
        camera.sourceStart = base.sourceStart;
        camera.sourceEnd = base.sourceEnd;
        camera.timelineStart = base.timelineStart;
        camera.speed = cameraSpeed(base.speed);
        camera.cameraStyle = base.cameraStyle;
        camera.cameraStyleIsAutomatic = base.cameraStyleIsAutomatic;
        pieces.push_back(std::move(camera));
    }
    return mergingContiguousPieces(std::move(pieces));
}

std::vector<ClipSegment> mergingContiguousPieces(std::vector<ClipSegment> pieces)
{
    clipedit::sortByTimelineStart(pieces);
    std::vector<ClipSegment> merged;
    merged.reserve(pieces.size());
    for (auto& piece : pieces) {
        if (!merged.empty()) {
            ClipSegment& last = merged.back();
            const std::vector<ClipSegment> pair{last, piece};
            if (!clipedit::cutRemovalIssue(pair, piece.id, clipedit::CutSide::before)) {
                last.sourceEnd = piece.sourceEnd;
                continue;
            }
        }
        merged.push_back(std::move(piece));
    }
    return merged;
}

TimelineMapper cameraTrackMapper(const RecordingProject& project, const TimelineMapper& screenMapper)
{
    if (!project.camera.isDetached)
        return screenMapper;
    const TrimRange extent = cameraTimelineExtent(project, screenMapper);
    if (!project.cameraSegments.empty())
        return TimelineMapper(project.cameraSegments.items(), extent.start, extent.end);
    return TimelineMapper(cameraPieces(project), extent.start, extent.end);
}

TrimRange cameraTimelineExtent(const RecordingProject& project, const TimelineMapper& screenMapper)
{
    TrimRange extent = project.trimRange;
    if (const auto& shown = screenMapper.contentRuns(); project.camera.isDetached && !project.cameraSegments.empty()
                                                         && !shown.empty()) {
        extent.start = std::ranges::min(shown, {}, &TimelineMapper::Run::sourceStart).sourceStart;
        extent.end = std::ranges::max(shown, {}, &TimelineMapper::Run::sourceEnd).sourceEnd;
    }
    return extent;
}

} // namespace pal::CameraStyleInterpolator
