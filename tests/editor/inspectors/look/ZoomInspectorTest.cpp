// The Zoom tab over an open project: the timing of the selected zoom read and rebuilt around its
// peak, the speed blur of automatic zooms, the tracking tiles, drawing a follow line, automatic
// zooms switched on and off, and the timing copied to every zoom or the zoom deleted.
#include "LookInspectorFixture.h"

#include "editor/inspectors/look/ZoomInspector.h"
#include "editor/model/EditorViewModel.h"

namespace pal {
namespace {

using testing::LookInspectorTest;
using testing::click;
using testing::move;
using Slot = EditorSelection::Slot;

class ZoomInspectorTest : public LookInspectorTest {
protected:
    static constexpr double longRecording = 8;

    static ZoomEvent zoom(double start, double peak, double end)
    {
        ZoomEvent z;
        z.id = Uuid::random();
        z.start = start;
        z.peak = peak;
        z.end = end;
        z.scale = 2;
        return z;
    }

    ZoomInspector* openWith(std::vector<ZoomEvent> zooms, testing::OpenOptions options = {})
    {
        RecordingProject p = testing::EditorScreenFixture::recordingProject(longRecording);
        p.zoomEvents = std::move(zooms);
        options.seconds = longRecording;
        open(p, options);
        waitForDuration();
        auto* panel = show(new ZoomInspector(context()));
        if (!current().zoomEvents.empty())
            selection().setSelected(Slot::zoom, current().zoomEvents[0].id);
        return panel;
    }

    const ZoomEvent& first() { return current().zoomEvents[0]; }
};

TEST_F(ZoomInspectorTest, HoldAndTransitionReadAndRebuildTheZoomAroundItsPeak)
{
    ZoomInspector* panel = openWith({zoom(1, 3, 5), zoom(6, 7, 7.5)});
    EXPECT_EQ(slider(panel, "Hold")->formattedValue(), "0.0s");
    EXPECT_EQ(slider(panel, "Transition")->formattedValue(), "2.0s");
    EXPECT_EQ(slider(panel, "Speed Blur"), nullptr) << "only automatic zooms have a speed blur";

    slider(panel, "Hold")->slider()->setValueFromAssistant(1.0);
    EXPECT_EQ(first().holdDuration, 1.0);
    EXPECT_DOUBLE_EQ(first().start, 0.5);
    EXPECT_DOUBLE_EQ(first().end, 5.5);
    EXPECT_EQ(first().peak, 3);
    EXPECT_EQ(slider(panel, "Transition")->formattedValue(), "2.0s");

    slider(panel, "Transition")->slider()->setValueFromAssistant(0);
    EXPECT_DOUBLE_EQ(first().start, 2.5);
    EXPECT_DOUBLE_EQ(first().end, 3.5);
    settle();
    EXPECT_EQ(undoSteps(), 1u) << "the two writes fold on the timer";

    // The start stops at the recording's start...
    drag(slider(panel, "Hold"), 1, 3);
    EXPECT_DOUBLE_EQ(first().start, 1.5);
    EXPECT_DOUBLE_EQ(first().end, 4.5);
    drag(slider(panel, "Transition"), 0, 2.5);
    EXPECT_DOUBLE_EQ(first().start, 0);
    EXPECT_DOUBLE_EQ(first().end, 7);
    EXPECT_EQ(first().peak, 3);
    EXPECT_EQ(undoSteps(), 3u) << "each drag is a step of its own at its end";

    // ...and the end at its end.
    selection().setSelected(Slot::zoom, current().zoomEvents[1].id);
    drag(slider(panel, "Transition"), 1, 2.5);
    EXPECT_DOUBLE_EQ(current().zoomEvents[1].start, 4.5);
    EXPECT_DOUBLE_EQ(current().zoomEvents[1].end, longRecording);
    EXPECT_EQ(undoSteps(), 4u);
    EXPECT_EQ(document().undoActionName(), "Edit Zoom");
}

TEST_F(ZoomInspectorTest, AnAutomaticZoomShowsItsSpeedBlurAndNoTileUntilOneIsChosen)
{
    ZoomEvent automatic = zoom(1, 2, 4);
    automatic.isAutomatic = true;
    automatic.trackingMode = ZoomTrackingMode::threshold;
    automatic.motionBlurIntensity = 0.2;
    ZoomInspector* panel = openWith({automatic}, {.extras = {.pointerMovement = true}});
    const auto shown = rows(panel);
    EXPECT_EQ(shown[0], "Automatic Zooms: on");
    EXPECT_EQ(shown[1], "---");
    EXPECT_EQ(std::ranges::count(shown, "tiles: none"), 1);
    EXPECT_EQ(std::ranges::count(shown, "note: Zooms to where you click and follows your cursor automatically, moving "
                                        "only once it wanders away. The roam distance adjusts with Scale below."),
              1);
    EXPECT_EQ(slider(panel, "Speed Blur")->formattedValue(), "50%");
    drag(slider(panel, "Speed Blur"), 0.5, 1.0);
    EXPECT_DOUBLE_EQ(*first().motionBlurIntensity, 0.4);

    tile(panel, "Follow Cursor")->click();
    EXPECT_EQ(first().trackingMode, ZoomTrackingMode::cursor);
    EXPECT_EQ(slider(panel, "Speed Blur"), nullptr);
    EXPECT_EQ(panel->trackingTiles()->tiles().size(), 3u);
    EXPECT_TRUE(first().isAutomatic) << "a tile changes the mode and nothing else";
}

TEST_F(ZoomInspectorTest, WithoutPointerMovementACursorZoomReadsAsAFixedSpot)
{
    ZoomEvent following = zoom(1, 2, 4);
    following.trackingMode = ZoomTrackingMode::cursor;
    ZoomInspector* panel = openWith({following});
    EXPECT_EQ(panel->trackingTiles()->tiles().size(), 2u);
    EXPECT_TRUE(tile(panel, "Fixed Spot")->isSelected());
    EXPECT_EQ(std::ranges::count(rows(panel), "note: Click or drag anywhere on the preview canvas to aim the zoom, "
                                               "including outside the screen recording."),
              1);
    EXPECT_EQ(first().trackingMode, ZoomTrackingMode::cursor) << "stored as it was until a tile is chosen";
    EXPECT_EQ(std::ranges::count(rows(panel), "Automatic Zooms: off"), 0) << "no clicks, no automatic zooms";
}

TEST_F(ZoomInspectorTest, DrawingAFollowLineStartsWithTheButtonAndEndsWithAnotherTile)
{
    ZoomInspector* panel = openWith({zoom(1, 2, 4)});
    tile(panel, "Follow Line")->click();
    EXPECT_EQ(first().trackingMode, ZoomTrackingMode::followLine);
    EXPECT_FALSE(selection().drawingZoomLineID()) << "choosing the tile doesn't start drawing";
    EXPECT_EQ(std::ranges::count(rows(panel), "note: Until a line is drawn, this zoom stays on its existing fixed spot."), 1);

    session->viewModel().play();
    ASSERT_TRUE(session->viewModel().isPlaying());
    button(panel, "Draw Line")->click();
    EXPECT_FALSE(session->viewModel().isPlaying());
    EXPECT_EQ(selection().drawingZoomLineID(), first().id);
    EXPECT_NE(button(panel, "Cancel Drawing"), nullptr);
    EXPECT_EQ(std::ranges::count(rows(panel), "note: Keep dragging while releasing and pressing Shift again to create "
                                               "alternating straight segments. Press Esc to cancel."),
              1);

    tile(panel, "Fixed Spot")->click();
    EXPECT_FALSE(selection().drawingZoomLineID());

    // A drawn line is offered to be drawn again.
    document().modify([](RecordingProject& p) {
        p.zoomEvents[0].trackingMode = ZoomTrackingMode::followLine;
        p.zoomEvents[0].linePoints = std::vector<ZoomLinePoint>{{0.2, 0.2, 0}, {0.8, 0.6, 1}};
    });
    ASSERT_NE(button(panel, "Redraw Line"), nullptr);
    button(panel, "Redraw Line")->click();
    button(panel, "Cancel Drawing")->click();
    EXPECT_FALSE(selection().drawingZoomLineID());
}

TEST_F(ZoomInspectorTest, AutomaticZoomsComeFirstAndSwitchingThemOffClearsASelectedOne)
{
    const ZoomEvent manual = zoom(5, 6, 7);
    ZoomInspector* panel = openWith({manual}, {.cursorEvents = {move(0, 0.5, 0.5), click(1.0, 0.3, 0.4), click(1.5, 0.3, 0.4)}});
    EXPECT_EQ(rows(panel)[0], "Automatic Zooms: off");
    toggle(panel, "Automatic Zooms")->toggleSwitch()->click();
    ASSERT_EQ(current().zoomEvents.size(), 2u);
    EXPECT_TRUE(current().zoomEvents[0].isAutomatic);
    EXPECT_EQ(current().zoomEvents[1], manual);
    settle();
    EXPECT_EQ(undoSteps(), 1u);

    selection().setSelected(Slot::zoom, current().zoomEvents[0].id);
    toggle(panel, "Automatic Zooms")->toggleSwitch()->click();
    EXPECT_EQ(current().zoomEvents.items(), std::vector{manual});
    EXPECT_FALSE(selection().selectedZoomID());
    EXPECT_EQ(rows(panel), (std::vector<std::string>{
                               "Automatic Zooms: off",
                               "empty: Drag across the Zoom track to place a zoom, then select it to shape it."}));
}

TEST_F(ZoomInspectorTest, TimingGoesToEveryOtherZoomInOneStepAndDeletingClearsTheSelection)
{
    ZoomEvent second = zoom(2, 4, 5);
    second.holdDuration = 1;
    second.scale = 2.5;
    ZoomInspector* panel = openWith({zoom(1, 2, 3), second, zoom(6, 7, 7.5)});
    ASSERT_TRUE(button(panel, "Apply to All Zooms")->isEnabled());
    int writes = 0;
    QObject::connect(&document(), &ProjectDocument::projectChanged, [&] { ++writes; });
    button(panel, "Apply to All Zooms")->click();
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(current().zoomEvents[1].holdDuration, 0.0);
    EXPECT_DOUBLE_EQ(current().zoomEvents[1].start, 3);
    EXPECT_DOUBLE_EQ(current().zoomEvents[1].end, 5);
    EXPECT_EQ(current().zoomEvents[1].scale, 2.5);
    EXPECT_DOUBLE_EQ(current().zoomEvents[2].start, 6);
    EXPECT_DOUBLE_EQ(current().zoomEvents[2].end, 8);
    EXPECT_FALSE(first().holdDuration) << "the source itself is not rewritten";
    settle();
    EXPECT_EQ(undoSteps(), 1u);

    selection().setDrawingZoomLineID(first().id);
    const Uuid deleted = first().id;
    button(panel, "Delete Zoom")->click();
    EXPECT_EQ(current().zoomEvents.size(), 2u);
    EXPECT_NE(current().zoomEvents[0].id, deleted);
    EXPECT_FALSE(selection().selectedZoomID());
    EXPECT_FALSE(selection().drawingZoomLineID());

    selection().setSelected(Slot::zoom, current().zoomEvents[0].id);
    button(panel, "Delete Zoom")->click();
    EXPECT_FALSE(find<QAbstractButton>(panel, [](QAbstractButton*) { return true; }));
    selection().setSelected(Slot::zoom, current().zoomEvents[0].id);
    EXPECT_FALSE(button(panel, "Apply to All Zooms")->isEnabled()) << "one zoom left";
}

TEST_F(ZoomInspectorTest, SnapToEdgesReadsAQuarterUntilSetAndResetsToIt)
{
    ZoomEvent wide = zoom(1, 2, 3);
    wide.edgeSnap = 0.6;
    ZoomInspector* panel = openWith({zoom(1, 2, 3), wide});
    EXPECT_EQ(slider(panel, "Snap to Edges")->formattedValue(), "25%");
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "2.00×");
    selection().setSelected(Slot::zoom, current().zoomEvents[1].id);
    EXPECT_EQ(slider(panel, "Snap to Edges")->formattedValue(), "45%");
    slider(panel, "Snap to Edges")->resetButton()->click();
    EXPECT_EQ(current().zoomEvents[1].edgeSnap, 0.25);
    EXPECT_FALSE(current().zoomEvents[0].edgeSnap);
}

} // namespace
} // namespace pal
