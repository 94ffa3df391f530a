#include "render/FrameTimeLookups.h"

#include "project/PieceFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using fixtures::contentRun;
using fixtures::gapRun;
using fixtures::idNumber;

ClipSegment pieceWith(int n, std::optional<CropRegion> crop, std::optional<ScreenMotion3D> motion)
{
    ClipSegment piece;
    piece.id = idNumber(n);
    piece.cropRegion = crop;
    piece.screenMotion3D = motion;
    return piece;
}

// Pieces 1 and 2 touch at 10 s, then a gap, then piece 3 (no crop, motion or camera style of its
// own); piece 4 is a second piece with piece 1's id, which never counts. Piece 2 fills the canvas
// with the camera.
struct LookupProject {
    CropRegion left{0, 0, 0.5, 0.5};
    CropRegion right{0.5, 0.5, 0.5, 0.5};
    CropRegion whole{0.1, 0.1, 0.8, 0.8};
    ScreenMotionPose tilted{.tiltX = 20};
    RecordingProject project;
    std::vector<TimelineMapper::Run> runs{contentRun(1, 0, 10, 1, 0, 10), contentRun(2, 10, 20, 1, 10, 20),
                                          gapRun(20, 20, 21), contentRun(3, 20, 25, 1, 21, 26)};

    LookupProject()
    {
        project.screenCrop = whole;
        project.clipSegments = {pieceWith(1, left, std::nullopt),
                                pieceWith(2, right, ScreenMotion3D{tilted, tilted}),
                                pieceWith(3, std::nullopt, std::nullopt),
                                pieceWith(1, right, ScreenMotion3D{tilted, tilted})};
        project.camera.isDetached = false; // the camera follows the Clip track's pieces
        project.clipSegments[1].cameraStyle = CameraStyle{.isFullScreen = true};
        project.clipSegments[3].cameraStyle = CameraStyle{.isFullScreen = true};
    }
};

TEST(FrameTimeLookups, EachRunTakesItsOwnPiecesCropAndMotion)
{
    const LookupProject p;
    EXPECT_EQ(FrameTimeLookups::cropRegion(p.project, p.runs[0]), p.left);
    EXPECT_EQ(FrameTimeLookups::cropRegion(p.project, p.runs[1]), p.right);
    EXPECT_EQ(FrameTimeLookups::cropRegion(p.project, p.runs[2]), p.whole); // a gap
    EXPECT_EQ(FrameTimeLookups::cropRegion(p.project, p.runs[3]), p.whole); // a piece without a crop
    EXPECT_EQ(FrameTimeLookups::cropRegion(p.project, contentRun(9, 0, 1, 1, 0, 1)), p.whole);

    EXPECT_FALSE(FrameTimeLookups::screenMotion(p.project, p.runs[0]));
    EXPECT_EQ(FrameTimeLookups::screenMotion(p.project, p.runs[1]), (ScreenMotion3D{p.tilted, p.tilted}));
    EXPECT_FALSE(FrameTimeLookups::screenMotion(p.project, p.runs[2]));
}

TEST(FrameTimeLookups, CameraCropAndPoseAtTimelineTimes)
{
    const LookupProject p;
    struct Case {
        double t;
        CropRegion crop;
        double tiltX;
        double cameraFill;
        std::size_t cameraLayers;
    };
    const Case cases[] = {
        {5.0, p.left, 0, 0, 1},
        {9.7, p.left, 0, 0, 1},
        {10.0, {0.25, 0.25, 0.5, 0.5}, 10, 0.5, 1}, // halfway across the touching cut
        {10.25, p.right, 20, 1, 1},
        {20.5, p.whole, 0, 0, 0}, // in the gap: the project's crop, no tilt, no camera
        {23.0, p.whole, 0, 0, 1},
        {30.0, p.whole, 0, 0, 1}, // after the end: the last run
    };
    for (const Case& c : cases) {
        const CropRegion crop = FrameTimeLookups::effectiveCrop(p.project, p.runs, c.t);
        EXPECT_NEAR(crop.x, c.crop.x, 1e-9) << c.t;
        EXPECT_NEAR(crop.y, c.crop.y, 1e-9) << c.t;
        EXPECT_NEAR(crop.width, c.crop.width, 1e-9) << c.t;
        EXPECT_NEAR(crop.height, c.crop.height, 1e-9) << c.t;
        EXPECT_NEAR(FrameTimeLookups::screenMotionPose(p.project, p.runs, c.t).tiltX, c.tiltX, 1e-9) << c.t;
        const auto camera = FrameTimeLookups::cameraLayers(p.project, p.runs, c.t, 16.0 / 9.0);
        EXPECT_NEAR(camera.fullScreenAmount, c.cameraFill, 1e-9) << c.t;
        EXPECT_EQ(camera.layers.size(), c.cameraLayers) << c.t;
    }
}

} // namespace
} // namespace pal
