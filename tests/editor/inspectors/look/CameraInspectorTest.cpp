// The Camera tab over an open project with a camera recording: which sections each state shows,
// the anchor tiles and their writes, the separate track, the piece selected for the user, the first
// edit of a piece's look, and what reaches project.json.
#include "LookInspectorFixture.h"

#include "editor/inspectors/look/CameraInspector.h"
#include "editor/inspectors/look/CameraStyleControls.h"
#include "project/ProjectStore.h"

namespace pal::camera_inspector_test {
namespace {

using testing::LookInspectorTest;
using Slot = EditorSelection::Slot;

constexpr double widescreen = 16.0 / 9.0;

class CameraInspectorTest : public LookInspectorTest {
protected:
    CameraInspector* openWith(RecordingProject p, bool camera = true)
    {
        open(std::move(p), {.camera = camera});
        return show(new CameraInspector(context()));
    }

    // The camera shown, following the Clip track, at the project-wide top-left anchor.
    static RecordingProject followingProject(int pieces = 1)
    {
        RecordingProject p = project();
        p.camera.enabled = true;
        p.camera.isDetached = false;
        const QPointF topLeft = cameraCenter(CameraPosition::topLeft, p.camera.shape, p.camera.sizeFraction, widescreen);
        p.camera.centerX = topLeft.x();
        p.camera.centerY = topLeft.y();
        if (pieces > 1) {
            std::vector<ClipSegment> split;
            const double length = recordingSeconds / pieces;
            for (int i = 0; i < pieces; ++i) {
                ClipSegment piece;
                piece.id = Uuid::random();
                // A second of source left out between pieces, so no cut between them can go.
                piece.sourceStart = i * length;
                piece.sourceEnd = (i + 1) * length - 0.2;
                piece.timelineStart = i * (length - 0.2);
                split.push_back(piece);
            }
            p.clipSegments = split;
        }
        return p;
    }
};

TEST_F(CameraInspectorTest, WithoutACameraRecordingOnlyTheEmptyStateShows)
{
    CameraInspector* panel = openWith(followingProject(), false);
    EXPECT_FALSE(panel->hasCameraRecording());
    EXPECT_EQ(rows(panel), (std::vector<std::string>{
                               "empty: This recording has no camera track. Turn the camera on before recording to get one."}));
    EXPECT_FALSE(selection().selectedSegmentID()) << "nothing to select for a camera that isn't there";
}

TEST_F(CameraInspectorTest, TheSolePieceIsSelectedAndAHiddenFollowingCameraShowsOnlyItsSwitches)
{
    RecordingProject p = followingProject();
    p.camera.enabled = false;
    CameraInspector* panel = openWith(p);
    EXPECT_EQ(selection().selectedSegmentID(), current().clipSegments[0].id);
    EXPECT_EQ(rows(panel), (std::vector<std::string>{"[Visibility]", "Show Camera: off", "Show as Separate Track: off",
                                                     "---", "[Automatic Editing]", "Automatic Camera Focus: on"}));
}

TEST_F(CameraInspectorTest, WithSeveralPiecesNothingIsSelectedAndTheHintOfTheTrackShows)
{
    CameraInspector* panel = openWith(followingProject(3));
    EXPECT_FALSE(selection().selectedSegmentID());
    EXPECT_EQ(rows(panel).back(), "empty: Select a Clip piece on the timeline, then shape the camera for just that piece.");

    selection().setSelected(Slot::clipPiece, current().clipSegments[1].id);
    const auto shown = rows(panel);
    EXPECT_EQ(shown[7], "note: Editing the camera for this Clip piece only. Select another piece on the timeline to "
                        "style it instead.");
    EXPECT_EQ(std::ranges::count(shown, "[Camera Effects]"), 1);
    EXPECT_EQ(std::ranges::count(shown, "[Piece Playback]"), 0);
}

TEST_F(CameraInspectorTest, ChoosingAnAnchorMovesThePieceThereInTwoWritesAndOneUndoStep)
{
    CameraInspector* panel = openWith(followingProject());
    EXPECT_EQ(tile(panel, "Top Left")->isSelected(), true);
    int writes = 0;
    QObject::connect(&document(), &ProjectDocument::projectChanged, [&] { ++writes; });

    tile(panel, "Bottom Right")->click();
    EXPECT_EQ(writes, 2);
    const ClipSegment& piece = current().clipSegments[0];
    ASSERT_TRUE(piece.cameraStyle);
    EXPECT_DOUBLE_EQ(piece.cameraStyle->centerX, 0.85);
    EXPECT_NEAR(piece.cameraStyle->centerY, 0.7644, 1e-4);
    EXPECT_TRUE(tile(panel, "Bottom Right")->isSelected());
    EXPECT_FALSE(tile(panel, "Top Left")->isSelected());
    EXPECT_EQ(current().camera.centerX, followingProject().camera.centerX) << "the project-wide look is untouched";

    EXPECT_EQ(undoSteps(), 0u);
    settle();
    ASSERT_EQ(undoSteps(), 1u);
    EXPECT_EQ(document().undoActionName(), "Edit Clip");
    document().undo();
    EXPECT_FALSE(current().clipSegments[0].cameraStyle);
    EXPECT_TRUE(tile(panel, "Top Left")->isSelected());
}

TEST_F(CameraInspectorTest, ResizingKeepsAnAnchoredBubbleAtItsAnchorAndAFreeOneAtItsCentre)
{
    CameraInspector* panel = openWith(followingProject());
    drag(slider(panel, "Size"), 0.22, 0.4);
    CameraStyle style = *current().clipSegments[0].cameraStyle;
    EXPECT_NEAR(style.sizeFraction, 0.4, 1e-9);
    EXPECT_NEAR(style.centerX, 0.04 + style.sizeFraction / 2, 1e-12);
    EXPECT_TRUE(tile(panel, "Top Left")->isSelected());
    EXPECT_EQ(undoSteps(), 1u) << "the drag is one step at its release";

    // As if the bubble had been dragged on the canvas to a free spot.
    document().modify([](RecordingProject& p) {
        p.clipSegments[0].cameraStyle->centerX = 0.5;
        p.clipSegments[0].cameraStyle->centerY = 0.45;
    });
    EXPECT_EQ(std::ranges::count(rows(panel), "tiles: none"), 1);
    drag(slider(panel, "Size"), 0.4, 0.2);
    style = *current().clipSegments[0].cameraStyle;
    EXPECT_EQ(style.centerX, 0.5);
    EXPECT_EQ(style.centerY, 0.45);
}

TEST_F(CameraInspectorTest, FullScreenAndCircleHideSectionsAndKeepTheirValues)
{
    CameraInspector* panel = openWith(followingProject());
    toggle(panel, "Full Screen")->toggleSwitch()->click();
    const auto fullScreen = rows(panel);
    EXPECT_EQ(std::ranges::count(fullScreen, "[Shape]"), 0);
    EXPECT_EQ(std::ranges::count(fullScreen, "[Selected Piece Appearance]"), 1);
    toggle(panel, "Full Screen")->toggleSwitch()->click();
    EXPECT_TRUE(tile(panel, "Top Left")->isSelected());

    drag(slider(panel, "Corner Radius"), 12, 30.7);
    EXPECT_EQ(slider(panel, "Corner Radius")->formattedValue(), "30px");
    choose(panel, "Circle");
    EXPECT_EQ(slider(panel, "Corner Radius"), nullptr);
    choose(panel, "Rectangle");
    EXPECT_EQ(slider(panel, "Corner Radius")->formattedValue(), "30px");
    EXPECT_TRUE(tile(panel, "Top Left")->isSelected()) << "the rectangle moved to keep its anchor";
}

TEST_F(CameraInspectorTest, TheSeparateTrackCopiesTheClipPiecesAndTurningItOffDropsThemAndTheSelection)
{
    CameraInspector* panel = openWith(followingProject(3));
    toggle(panel, "Show as Separate Track")->toggleSwitch()->click();
    ASSERT_EQ(current().cameraSegments.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(current().cameraSegments[i].id, current().clipSegments[i].id);
        EXPECT_EQ(current().cameraSegments[i].sourceStart, current().clipSegments[i].sourceStart);
        EXPECT_EQ(current().cameraSegments[i].timelineStart, current().clipSegments[i].timelineStart);
        EXPECT_EQ(current().cameraSegments[i].speed, current().clipSegments[i].speed);
    }
    EXPECT_EQ(rows(panel).back(),
              "empty: Select a Camera piece on the timeline, then shape it, change its speed, or remove it.");

    selection().setSelected(Slot::cameraPiece, current().cameraSegments[1].id);
    const auto shown = rows(panel);
    EXPECT_EQ(std::ranges::count(shown, "[Piece Playback]"), 1);
    EXPECT_EQ(shown[7], "note: Editing this camera piece's own style. Select another piece on the timeline to edit it "
                        "instead.");

    toggle(panel, "Show as Separate Track")->toggleSwitch()->click();
    EXPECT_TRUE(current().cameraSegments.empty());
    EXPECT_FALSE(current().camera.isDetached);
    EXPECT_FALSE(selection().selectedCameraSegmentID());
}

TEST_F(CameraInspectorTest, AHiddenDetachedCameraShowsOnlyThePiecePlayback)
{
    RecordingProject p = followingProject();
    p.camera.enabled = false;
    p.camera.isDetached = true;
    CameraInspector* panel = openWith(p);
    ASSERT_EQ(current().cameraSegments.size(), 1u) << "the camera's track was made to select its only piece";
    EXPECT_EQ(selection().selectedCameraSegmentID(), current().cameraSegments[0].id);
    EXPECT_EQ(rows(panel), (std::vector<std::string>{
                               "[Visibility]", "Show Camera: off", "Show as Separate Track: on", "---",
                               "[Automatic Editing]", "Automatic Camera Focus: on", "---", "---", "[Piece Playback]",
                               "Speed: 1×", "note: Above 1× speeds this piece up; below 1× slows it down. Audio pitch "
                                            "shifts along with it.",
                               "---", "button: Delete This Piece (disabled)"}));
}

TEST_F(CameraInspectorTest, TheSizeDuringZoomShowsOnlyWhileShrinkingAndResetsToSixTenths)
{
    CameraInspector* panel = openWith(followingProject());
    ASSERT_NE(slider(panel, "Size during zoom"), nullptr);
    drag(slider(panel, "Size during zoom"), 0.6, 0.999);
    EXPECT_EQ(slider(panel, "Size during zoom")->formattedValue(), "99%");
    slider(panel, "Size during zoom")->resetButton()->click();
    EXPECT_EQ(current().camera.zoomShrinkFactor, 0.6);
    toggle(panel, "Different size during zoom")->toggleSwitch()->click();
    EXPECT_EQ(slider(panel, "Size during zoom"), nullptr);
    EXPECT_FALSE(current().camera.shrinksDuringZoom);
}

TEST_F(CameraInspectorTest, TheFirstEditOfAPieceStoresItsWholeLookInTheProjectFile)
{
    RecordingProject p = followingProject(2);
    CameraStyle automatic;
    automatic.shape = CameraShape::circle;
    automatic.isFullScreen = true;
    automatic.centerX = automatic.centerY = 0.5;
    automatic.sizeFraction = 0.3;
    p.clipSegments[1].cameraStyle = automatic;
    p.clipSegments[1].cameraStyleIsAutomatic = true;
    CameraInspector* panel = openWith(p);

    selection().setSelected(Slot::clipPiece, current().clipSegments[0].id);
    drag(slider(panel, "Corner Radius"), 12, 20);
    selection().setSelected(Slot::clipPiece, current().clipSegments[1].id);
    EXPECT_TRUE(toggle(panel, "Full Screen")->isOn()) << "the automatic look shows while automatic focus is on";
    toggle(panel, "Full Screen")->toggleSwitch()->click();
    ASSERT_TRUE(document().save());

    const auto saved = ProjectStore::load(document().packagePath());
    ASSERT_TRUE(saved.has_value());
    CameraStyle expected;
    expected.shape = p.camera.shape;
    expected.centerX = p.camera.centerX;
    expected.centerY = p.camera.centerY;
    expected.sizeFraction = p.camera.sizeFraction;
    expected.cornerRadius = saved->clipSegments[0].cameraStyle->cornerRadius;
    EXPECT_NEAR(expected.cornerRadius, 20, 1e-9);
    EXPECT_EQ(saved->clipSegments[0].cameraStyle, expected);
    automatic.isFullScreen = false;
    EXPECT_EQ(saved->clipSegments[1].cameraStyle, automatic);
    EXPECT_FALSE(saved->clipSegments[1].cameraStyleIsAutomatic) << "an edited automatic look is hand-made";
}

} // namespace
} // namespace pal::camera_inspector_test
