#include "editor/model/TimelineSignatures.h"

namespace pal {
namespace {

std::vector<TimelineMediaSegmentSignature> timingOf(const CowList<ClipSegment>& pieces)
{
    std::vector<TimelineMediaSegmentSignature> timing;
    timing.reserve(pieces.size());
    for (const ClipSegment& piece : pieces)
        timing.push_back(TimelineMediaSegmentSignature::of(piece));
    return timing;
}

} // namespace

ScreenMapperSignature ScreenMapperSignature::of(const RecordingProject& project)
{
    return ScreenMapperSignature{project.trimRange, project.clipSegments};
}

TimelineMediaSegmentSignature TimelineMediaSegmentSignature::of(const ClipSegment& piece)
{
    return TimelineMediaSegmentSignature{piece.id, piece.sourceStart, piece.sourceEnd, piece.timelineStart, piece.speed};
}

TimelineEditSignature TimelineEditSignature::of(const RecordingProject& project)
{
    return TimelineEditSignature{project.trimRange, timingOf(project.clipSegments), timingOf(project.cameraSegments),
                                 project.camera.isDetached};
}

} // namespace pal
