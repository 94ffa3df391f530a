#pragma once
// The 3-D motion of one clip piece as the 3D Motion inspector edits it: the six presets, and the
// pose edits of its buttons and sliders. Every edit leaves both poses within their limits. Pure.

#include "project/RecordingProject.h"
#include "project/ScreenMotion.h"

#include <array>
#include <functional>
#include <optional>
#include <string_view>

namespace pal::motioninspector {

enum class Endpoint { start, end };

struct MotionPreset {
    std::string_view id;
    std::string_view title;
    std::string_view icon;
    ScreenMotion3D motion;
};

// In the order of the inspector's grid.
const std::array<MotionPreset, 6>& motionPresets();

// What a piece without motion stands in with: both endpoints neutral.
ScreenMotion3D neutralMotion();
const ScreenMotionPose& pose(const ScreenMotion3D& motion, Endpoint endpoint);

ScreenMotion3D clamped(ScreenMotion3D motion);
// Start and end exchanged.
ScreenMotion3D swapped(const ScreenMotion3D& motion);
// The other endpoint becomes this one seen in a mirror: angles and offsets reversed, perspective
// and scale kept.
ScreenMotion3D mirrored(ScreenMotion3D motion, Endpoint from);
ScreenMotion3D withNeutralPose(ScreenMotion3D motion, Endpoint endpoint);
// One field of one endpoint set; that pose is then held to its limits.
ScreenMotion3D withPoseField(ScreenMotion3D motion, Endpoint endpoint, double ScreenMotionPose::*field, double value);

// The project with the motion of the clip piece `id` replaced by `edit` of its current motion
// (neutral when it has none), both poses clamped; none when no clip piece has the id.
std::optional<RecordingProject> withEditedMotion(const RecordingProject& project, const Uuid& id,
                                                 const std::function<ScreenMotion3D(ScreenMotion3D)>& edit);
// The piece without motion; none when no clip piece has the id.
std::optional<RecordingProject> withoutMotion(const RecordingProject& project, const Uuid& id);

// The clip piece the selection names, if it is one.
const ClipSegment* selectedClipPiece(const RecordingProject& project, const std::optional<Uuid>& id);

} // namespace pal::motioninspector
