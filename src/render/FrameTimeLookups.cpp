#include "render/FrameTimeLookups.h"

#include "project/CropAtTime.h"
#include "project/ScreenProjection.h"

#include <algorithm>

namespace pal::FrameTimeLookups {
namespace {

const ClipSegment* clipPiece(const RecordingProject& project, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto found = std::ranges::find(project.clipSegments, *id, &ClipSegment::id);
    return found == project.clipSegments.end() ? nullptr : &*found;
}

CropRegion cropOfPiece(const RecordingProject& project, const std::optional<Uuid>& id)
{
    const ClipSegment* piece = clipPiece(project, id);
    return piece && piece->cropRegion ? *piece->cropRegion : project.screenCrop;
}

} // namespace

CameraStyleInterpolator::LayerResult cameraLayers(const RecordingProject& project,
                                                  std::span<const TimelineMapper::Run> runs, double t,
                                                  double canvasAspectRatio)
{
    return CameraStyleInterpolator::layers(t, runs, CameraStyleInterpolator::projectStyleLookup(project),
                                           canvasAspectRatio);
}

CropRegion cropRegion(const RecordingProject& project, const TimelineMapper::Run& run)
{
    return cropOfPiece(project, run.segmentID);
}

CropRegion effectiveCrop(const RecordingProject& project, std::span<const TimelineMapper::Run> runs, double t)
{
    return pal::effectiveCrop(runs, t, [&](const std::optional<Uuid>& id) { return cropOfPiece(project, id); });
}

std::optional<ScreenMotion3D> screenMotion(const RecordingProject& project, const TimelineMapper::Run& run)
{
    const ClipSegment* piece = clipPiece(project, run.segmentID);
    return piece ? piece->screenMotion3D : std::nullopt;
}

ScreenMotionPose screenMotionPose(const RecordingProject& project, std::span<const TimelineMapper::Run> runs, double t)
{
    return poseAtTimeline(runs, [&](const TimelineMapper::Run& run) { return screenMotion(project, run); }, t);
}

} // namespace pal::FrameTimeLookups
