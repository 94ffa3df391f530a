// The 3-D motion edits of the 3D Motion inspector: presets, swap, mirror, reset and one field, each
// leaving both poses within their limits, and the piece they apply to.
#include "editor/inspectors/look/ScreenMotionEdits.h"

#include <gtest/gtest.h>

#include <limits>

namespace pal {
namespace {

using namespace motioninspector;

const MotionPreset& preset(std::string_view id)
{
    const auto& presets = motionPresets();
    return *std::ranges::find(presets, id, &MotionPreset::id);
}

TEST(MotionPresets, RevealsAreTheShowcasesPlayedBackwards)
{
    EXPECT_EQ(swapped(preset("reveal-left").motion), preset("showcase-left").motion);
    EXPECT_EQ(swapped(preset("reveal-right").motion), preset("showcase-right").motion);
    std::vector<std::string_view> ids;
    for (const MotionPreset& each : motionPresets())
        ids.push_back(each.id);
    EXPECT_EQ(ids, (std::vector<std::string_view>{"showcase-right", "showcase-left", "reveal-right", "reveal-left",
                                                  "cross-sweep", "hero-orbit"}));
    EXPECT_EQ(preset("cross-sweep").motion.startPose, (ScreenMotionPose{-35, -35, 0, 0.72, 1.25, -0.16, 0.08}));
}

TEST(MotionEdits, MirroringReversesAnglesAndOffsetsAndKeepsPerspectiveAndScale)
{
    ScreenMotion3D motion = neutralMotion();
    motion.startPose = {35, -35, 10, 0.7, 2.0, -0.1, 0.06};
    const ScreenMotion3D toEnd = mirrored(motion, Endpoint::start);
    EXPECT_EQ(toEnd.startPose, motion.startPose);
    EXPECT_EQ(toEnd.endPose, (ScreenMotionPose{-35, 35, -10, 0.7, 2.0, 0.1, -0.06}));

    const ScreenMotion3D toStart = mirrored(toEnd, Endpoint::end);
    EXPECT_EQ(toStart.startPose, motion.startPose);
}

TEST(MotionEdits, ResetAndFieldWritesTouchOnlyTheirEndpointAndStayWithinTheLimits)
{
    const ScreenMotion3D motion = preset("hero-orbit").motion;
    const ScreenMotion3D reset = withNeutralPose(motion, Endpoint::end);
    EXPECT_EQ(reset.startPose, motion.startPose);
    EXPECT_EQ(reset.endPose, ScreenMotionPose::identity());
    EXPECT_EQ(reset.endPose.perspective, 0.5);
    EXPECT_EQ(reset.endPose.scale, 1.0);

    struct Case {
        double ScreenMotionPose::*field;
        double written, stored;
    };
    const Case cases[] = {
        {&ScreenMotionPose::tiltX, 80, 60},
        {&ScreenMotionPose::spinZ, -400, -360},
        {&ScreenMotionPose::perspective, 0.3, 0.3},
        {&ScreenMotionPose::scale, 0.1, 0.5},
        {&ScreenMotionPose::offsetY, std::numeric_limits<double>::quiet_NaN(), -0.5},
        {&ScreenMotionPose::tiltY, std::numeric_limits<double>::infinity(), -60},
    };
    for (const Case& c : cases) {
        const ScreenMotion3D written = withPoseField(motion, Endpoint::start, c.field, c.written);
        EXPECT_EQ(written.startPose.*c.field, c.stored);
        EXPECT_EQ(written.endPose, motion.endPose);
    }
}

TEST(MotionEdits, EditsApplyToTheClipPieceOnlyAndStartFromNeutralPoses)
{
    RecordingProject project;
    ClipSegment first, second;
    first.id = Uuid::random();
    second.id = Uuid::random();
    second.screenMotion3D = preset("showcase-left").motion;
    project.clipSegments = {first, second};
    ClipSegment camera;
    camera.id = Uuid::random();
    project.cameraSegments = {camera};

    const auto started = withEditedMotion(project, first.id, [](ScreenMotion3D motion) {
        return withPoseField(motion, Endpoint::end, &ScreenMotionPose::tiltX, 12);
    });
    ASSERT_TRUE(started);
    ScreenMotion3D expected = neutralMotion();
    expected.endPose.tiltX = 12;
    EXPECT_EQ(started->clipSegments[0].screenMotion3D, expected);
    EXPECT_EQ(started->clipSegments[1], second);

    // Out-of-range poses never reach the project, whatever the edit returns.
    const auto clampedMotion = withEditedMotion(project, second.id, [](ScreenMotion3D) {
        return ScreenMotion3D{{90, 0, 0, 2, 9, 0, 0}, ScreenMotionPose::identity()};
    });
    EXPECT_EQ(clampedMotion->clipSegments[1].screenMotion3D->startPose, (ScreenMotionPose{60, 0, 0, 1, 2, 0, 0}));

    EXPECT_FALSE(withEditedMotion(project, camera.id, [](ScreenMotion3D m) { return m; }));
    EXPECT_FALSE(withoutMotion(project, camera.id));
    EXPECT_EQ(selectedClipPiece(project, camera.id), nullptr);
    EXPECT_EQ(selectedClipPiece(project, std::nullopt), nullptr);
    EXPECT_FALSE(withoutMotion(project, second.id)->clipSegments[1].screenMotion3D);
}

} // namespace
} // namespace pal
