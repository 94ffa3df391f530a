#include "editor/inspectors/look/ScreenMotionEdits.h"

#include <algorithm>

namespace pal::motioninspector {

namespace {

constexpr ScreenMotionPose posed(double tiltX, double tiltY, double perspective, double scale, double offsetX,
                                 double offsetY)
{
    return {tiltX, tiltY, 0, perspective, scale, offsetX, offsetY};
}

constexpr ScreenMotionPose flat(double perspective) { return posed(0, 0, perspective, 1.0, 0, 0); }

ScreenMotionPose& poseOf(ScreenMotion3D& motion, Endpoint endpoint)
{
    return endpoint == Endpoint::start ? motion.startPose : motion.endPose;
}

std::optional<std::size_t> indexOf(const RecordingProject& project, const Uuid& id)
{
    const auto& pieces = project.clipSegments;
    const auto found = std::ranges::find(pieces, id, &ClipSegment::id);
    if (found == pieces.end())
        return std::nullopt;
    return std::size_t(found - pieces.begin());
}

} // namespace

const std::array<MotionPreset, 6>& motionPresets()
{
    static const std::array<MotionPreset, 6> presets{{
        {"showcase-right", "Showcase Right", "arrow.down.right", {flat(0.7), posed(35, 35, 0.7, 2.0, 0.1, 0.06)}},
        {"showcase-left", "Showcase Left", "arrow.down.left", {flat(0.7), posed(35, -35, 0.7, 2.0, -0.1, 0.06)}},
        {"reveal-right", "Reveal Right", "arrow.up.left", {posed(35, 35, 0.7, 2.0, 0.1, 0.06), flat(0.7)}},
        {"reveal-left", "Reveal Left", "arrow.up.right", {posed(35, -35, 0.7, 2.0, -0.1, 0.06), flat(0.7)}},
        {"cross-sweep", "Cross Sweep", "arrow.left.and.right",
         {posed(-35, -35, 0.72, 1.25, -0.16, 0.08), posed(35, 35, 0.72, 2.0, 0.12, -0.06)}},
        {"hero-orbit", "Hero Orbit", "arrow.triangle.2.circlepath",
         {posed(35, -35, 0.75, 2.0, -0.08, 0.05), posed(-35, 35, 0.75, 2.0, 0.08, -0.05)}},
    }};
    return presets;
}

ScreenMotion3D neutralMotion() { return {ScreenMotionPose::identity(), ScreenMotionPose::identity()}; }

const ScreenMotionPose& pose(const ScreenMotion3D& motion, Endpoint endpoint)
{
    return endpoint == Endpoint::start ? motion.startPose : motion.endPose;
}

ScreenMotion3D clamped(ScreenMotion3D motion)
{
    return {motion.startPose.clamped(), motion.endPose.clamped()};
}

ScreenMotion3D swapped(const ScreenMotion3D& motion)
{
    return {motion.endPose.clamped(), motion.startPose.clamped()};
}

ScreenMotion3D mirrored(ScreenMotion3D motion, Endpoint from)
{
    const ScreenMotionPose source = pose(motion, from);
    poseOf(motion, from == Endpoint::start ? Endpoint::end : Endpoint::start) =
        ScreenMotionPose{-source.tiltX,  -source.tiltY,   -source.spinZ,  source.perspective,
                         source.scale,   -source.offsetX, -source.offsetY}
            .clamped();
    return motion;
}

ScreenMotion3D withNeutralPose(ScreenMotion3D motion, Endpoint endpoint)
{
    poseOf(motion, endpoint) = ScreenMotionPose::identity();
    return motion;
}

ScreenMotion3D withPoseField(ScreenMotion3D motion, Endpoint endpoint, double ScreenMotionPose::*field, double value)
{
    ScreenMotionPose& edited = poseOf(motion, endpoint);
    edited.*field = value;
    edited = edited.clamped();
    return motion;
}

std::optional<RecordingProject> withEditedMotion(const RecordingProject& project, const Uuid& id,
                                                 const std::function<ScreenMotion3D(ScreenMotion3D)>& edit)
{
    const auto index = indexOf(project, id);
    if (!index)
        return std::nullopt;
    RecordingProject result = project;
    ClipSegment& piece = result.clipSegments[*index];
    piece.screenMotion3D = clamped(edit(piece.screenMotion3D.value_or(neutralMotion())));
    return result;
}

std::optional<RecordingProject> withoutMotion(const RecordingProject& project, const Uuid& id)
{
    const auto index = indexOf(project, id);
    if (!index)
        return std::nullopt;
    RecordingProject result = project;
    result.clipSegments[*index].screenMotion3D.reset();
    return result;
}

const ClipSegment* selectedClipPiece(const RecordingProject& project, const std::optional<Uuid>& id)
{
    if (!id)
        return nullptr;
    const auto index = indexOf(project, *id);
    return index ? &project.clipSegments[*index] : nullptr;
}

} // namespace pal::motioninspector
