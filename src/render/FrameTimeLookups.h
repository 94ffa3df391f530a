#pragma once
// What the pieces ask of one output frame at a timeline time: the camera bubble, the crop in force
// and the 3-D pose of the screen card, each blended across cuts between touching pieces. The rules
// live with the project model and the camera bubble; these answer them for a project's own pieces.

#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "project/CropRegion.h"
#include "project/RecordingProject.h"
#include "project/ScreenMotion.h"
#include "project/TimelineMapper.h"

#include <optional>
#include <span>

namespace pal::FrameTimeLookups {

// The camera bubble at timeline time t over the camera track's runs (at most one layer), and how
// much the camera fills the canvas (0...1), for a canvas of the aspect ratio (width / height).
CameraStyleInterpolator::LayerResult cameraLayers(const RecordingProject& project,
                                                  std::span<const TimelineMapper::Run> runs, double t,
                                                  double canvasAspectRatio);

// The crop of the piece behind the run: the first clip piece with the run's id, when it has a crop
// of its own; in every other case (a gap, no such piece, a piece without a crop) the project's.
CropRegion cropRegion(const RecordingProject& project, const TimelineMapper::Run& run);
// The crop in force at timeline time t over the Clip track's runs; always clamped.
CropRegion effectiveCrop(const RecordingProject& project, std::span<const TimelineMapper::Run> runs, double t);

// The 3-D motion of the first clip piece with the run's id; nothing for a gap or an unknown id.
std::optional<ScreenMotion3D> screenMotion(const RecordingProject& project, const TimelineMapper::Run& run);
// The screen card's pose at timeline time t over the Clip track's runs.
ScreenMotionPose screenMotionPose(const RecordingProject& project, std::span<const TimelineMapper::Run> runs, double t);

} // namespace pal::FrameTimeLookups
