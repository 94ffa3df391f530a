// The camera inspector's anchor writes, the look of the selected piece and the camera's own track.
#include "editor/inspectors/look/CameraEdits.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using namespace camerainspector;

constexpr double widescreen = 16.0 / 9.0;

CameraStyle styleAt(double x, double y, double size = 0.22, CameraShape shape = CameraShape::square)
{
    CameraStyle style;
    style.shape = shape;
    style.centerX = x;
    style.centerY = y;
    style.sizeFraction = size;
    style.cornerRadius = 12;
    return style;
}

TEST(CameraAnchors, ChoosingAnAnchorWritesItsCentreXThenY)
{
    const CameraStyle free = styleAt(0.3, 0.3);
    const auto writes = positionWrites(free, CameraPosition::bottomRight, widescreen);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_DOUBLE_EQ(writes[0].centerX, 0.85);
    EXPECT_EQ(writes[0].centerY, 0.3);
    EXPECT_DOUBLE_EQ(writes[1].centerX, 0.85);
    EXPECT_NEAR(writes[1].centerY, 0.96 - 0.22 * widescreen / 2, 1e-12);
    EXPECT_NEAR(writes[1].centerY, 0.7644, 1e-4);
    EXPECT_EQ(shownPosition(writes[1], widescreen), CameraPosition::bottomRight);
    EXPECT_EQ(shownPosition(free, widescreen), std::nullopt);
}

TEST(CameraAnchors, ABubbleAtAnAnchorStaysThereWhileAFreeOneKeepsItsCentre)
{
    const CameraStyle topLeft = positionWrites(styleAt(0.5, 0.5), CameraPosition::topLeft, widescreen).back();
    const auto grown = sizeWrites(topLeft, 0.4, widescreen);
    ASSERT_EQ(grown.size(), 3u) << "the size, then the anchor's x and y";
    EXPECT_EQ(grown[0].sizeFraction, 0.4);
    EXPECT_EQ(grown[0].centerX, topLeft.centerX);
    EXPECT_DOUBLE_EQ(grown.back().centerX, 0.04 + 0.2);
    EXPECT_DOUBLE_EQ(grown.back().centerY, 0.04 + 0.4 * widescreen / 2);
    EXPECT_EQ(shownPosition(grown.back(), widescreen), CameraPosition::topLeft);

    const CameraStyle free = styleAt(0.31, 0.42);
    const auto resized = sizeWrites(free, 0.3, widescreen);
    ASSERT_EQ(resized.size(), 1u);
    EXPECT_EQ(resized[0], styleAt(0.31, 0.42, 0.3));
}

TEST(CameraAnchors, ARectangleAtAnAnchorMovesVerticallyToKeepItsMargin)
{
    const CameraStyle square = positionWrites(styleAt(0.5, 0.5), CameraPosition::bottomRight, widescreen).back();
    const auto writes = shapeWrites(square, CameraShape::rectangle, widescreen);
    ASSERT_EQ(writes.size(), 3u);
    const CameraStyle rectangle = writes.back();
    EXPECT_EQ(rectangle.shape, CameraShape::rectangle);
    EXPECT_EQ(rectangle.centerX, square.centerX);
    EXPECT_NEAR(rectangle.centerY, 0.96 - 0.22 * widescreen * 0.5625 / 2, 1e-12);
    EXPECT_GT(rectangle.centerY, square.centerY);
    // A circle is as tall as a square: back at the square's centre.
    EXPECT_NEAR(shapeWrites(rectangle, CameraShape::circle, widescreen).back().centerY, square.centerY, 1e-12);
}

TEST(CameraAnchors, TheCanvasShapeFollowsTheChosenRatioOrTheRecording)
{
    struct Case {
        CanvasAspectRatio ratio;
        std::int64_t width, height;
        double expected;
    };
    const Case cases[] = {
        {CanvasAspectRatio::automatic, 1440, 900, 1.6},
        {CanvasAspectRatio::automatic, 0, 900, widescreen},
        {CanvasAspectRatio::widescreen, 1440, 900, widescreen},
        {CanvasAspectRatio::vertical, 1440, 900, 0.5625},
        {CanvasAspectRatio::square, 1440, 900, 1.0},
        {CanvasAspectRatio::classic, 1440, 900, 4.0 / 3.0},
        {CanvasAspectRatio::tall, 1440, 900, 0.75},
        {CanvasAspectRatio::portrait, 1440, 900, 0.8},
    };
    for (const Case& c : cases) {
        RecordingProject project;
        project.canvas.aspectRatio = c.ratio;
        project.source.width = c.width;
        project.source.height = c.height;
        EXPECT_DOUBLE_EQ(canvasAspectRatio(project), c.expected);
    }
}

class CameraPieceProject : public ::testing::Test {
protected:
    CameraPieceProject()
    {
        project.trimRange = {0, 30};
        // Three pieces with removed spans between them, the second one faster.
        const double ranges[3][3] = {{0, 5, 0}, {8, 14, 5}, {20, 30, 8}};
        for (const auto& [from, to, at] : ranges) {
            ClipSegment piece;
            piece.id = Uuid::random();
            piece.sourceStart = from;
            piece.sourceEnd = to;
            piece.timelineStart = at;
            piece.speed = from == 8 ? 2.0 : 1.0;
            piece.hidesCursor = true;
            project.clipSegments.push_back(piece);
        }
        project.camera.isDetached = false;
    }

    RecordingProject project;
};

TEST_F(CameraPieceProject, TheSeparateTrackStartsFromTheClipPiecesAndIsDroppedWhenTurnedOff)
{
    CameraStyle own = styleAt(0.2, 0.2);
    project.clipSegments[1].cameraStyle = own;
    const RecordingProject on = withSeparateTrack(project, true);
    EXPECT_TRUE(on.camera.isDetached);
    ASSERT_EQ(on.cameraSegments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        const ClipSegment& clip = project.clipSegments[i];
        const ClipSegment& camera = on.cameraSegments[i];
        EXPECT_EQ(camera.id, clip.id);
        EXPECT_EQ(camera.sourceStart, clip.sourceStart);
        EXPECT_EQ(camera.sourceEnd, clip.sourceEnd);
        EXPECT_EQ(camera.timelineStart, clip.timelineStart);
        EXPECT_EQ(camera.speed, clip.speed);
        EXPECT_EQ(camera.cameraStyle, clip.cameraStyle);
        EXPECT_FALSE(camera.hidesCursor) << "only timing and the camera's look come along";
    }

    const RecordingProject off = withSeparateTrack(on, false);
    EXPECT_FALSE(off.camera.isDetached);
    EXPECT_TRUE(off.cameraSegments.empty());
    EXPECT_EQ(off.clipSegments, project.clipSegments);

    // Pieces the camera already has are kept.
    RecordingProject edited = on;
    edited.cameraSegments.pop_back();
    edited.camera.isDetached = false;
    EXPECT_EQ(withSeparateTrack(edited, true).cameraSegments, edited.cameraSegments);
}

TEST_F(CameraPieceProject, TheFirstStyleEditStoresTheWholeLookThePieceShowed)
{
    project.camera.shape = CameraShape::circle;
    project.camera.sizeFraction = 0.3;
    const Uuid id = project.clipSegments[0].id;
    CameraStyle shown = pieceStyle(project, id);
    EXPECT_EQ(shown.shape, CameraShape::circle);
    EXPECT_EQ(shown.sizeFraction, 0.3);
    EXPECT_FALSE(shown.isFullScreen);

    shown.cornerRadius = 30;
    const RecordingProject edited = withPieceStyle(project, id, shown);
    EXPECT_EQ(edited.clipSegments[0].cameraStyle, shown);
    EXPECT_EQ(edited.clipSegments[1], project.clipSegments[1]);
    EXPECT_EQ(edited.clipSegments[2], project.clipSegments[2]);
    EXPECT_EQ(edited.camera, project.camera);
}

TEST_F(CameraPieceProject, EditingAnAutomaticStyleMakesItHandMade)
{
    CameraStyle automatic = styleAt(0.5, 0.5);
    automatic.isFullScreen = true;
    project.clipSegments[2].cameraStyle = automatic;
    project.clipSegments[2].cameraStyleIsAutomatic = true;
    const Uuid id = project.clipSegments[2].id;

    project.camera.automaticFullScreenEnabled = false;
    EXPECT_FALSE(pieceStyle(project, id).isFullScreen) << "an automatic look is ignored while automatic focus is off";
    project.camera.automaticFullScreenEnabled = true;
    EXPECT_TRUE(pieceStyle(project, id).isFullScreen);

    const RecordingProject edited = withPieceStyle(project, id, styleAt(0.6, 0.6));
    EXPECT_FALSE(edited.clipSegments[2].cameraStyleIsAutomatic.has_value());
    EXPECT_EQ(edited.clipSegments[2].cameraStyle, styleAt(0.6, 0.6));
    EXPECT_EQ(withPieceStyle(project, Uuid::random(), styleAt(0.6, 0.6)), project) << "no such piece: nothing changes";
}

TEST_F(CameraPieceProject, TheSelectedPieceIsOfTheCurrentTrackOnly)
{
    const Uuid clip = project.clipSegments[1].id;
    const RecordingProject detached = withSeparateTrack(project, true);
    ClipSegment ownPiece = detached.cameraSegments[0];
    ownPiece.id = Uuid::random();
    RecordingProject withOwn = detached;
    withOwn.cameraSegments.push_back(ownPiece);

    EXPECT_EQ(selectedPieceID(project, clip, std::nullopt), clip);
    EXPECT_EQ(selectedPieceID(project, std::nullopt, clip), std::nullopt);
    EXPECT_EQ(selectedPieceID(project, Uuid::random(), std::nullopt), std::nullopt);
    EXPECT_EQ(selectedPieceID(withOwn, clip, ownPiece.id), ownPiece.id);
    EXPECT_EQ(selectedPieceID(withOwn, ownPiece.id, std::nullopt), std::nullopt);
}

} // namespace
} // namespace pal
