// The controls that give a clip piece a 3-D motion of its screen card, over an open project: their
// three states, presets and buttons that are one undo step each at once, slider drags, the endpoint
// being edited, and removal with undo.
#include "LookInspectorFixture.h"

#include "editor/inspectors/look/TiltMotionInspector.h"
#include "features/decorations/background/EditorImageCache.h"

#include <QShowEvent>

namespace pal {
namespace {

using testing::LookInspectorTest;
using namespace motioninspector;
using Slot = EditorSelection::Slot;

class ClipTiltEditingTest : public LookInspectorTest {
protected:
    ScreenMotion3DInspector* openWith(std::optional<ScreenMotion3D> motion = std::nullopt)
    {
        RecordingProject p = project();
        p.clipSegments[0].screenMotion3D = motion;
        ClipSegment camera;
        camera.id = Uuid::random();
        camera.sourceEnd = recordingSeconds;
        p.cameraSegments = {camera};
        open(p);
        auto* panel = show(new ScreenMotion3DInspector(context(), EditorImageCache::shared()));
        selection().setSelected(Slot::clipPiece, piece().id);
        return panel;
    }

    const ClipSegment& piece() { return current().clipSegments[0]; }
    static const MotionPreset& preset(std::string_view id)
    {
        return *std::ranges::find(motionPresets(), id, &MotionPreset::id);
    }
    MotionPresetTile* presetTile(QWidget* panel, std::string_view id)
    {
        return find<MotionPresetTile>(panel, [id](MotionPresetTile* tile) { return tile->preset().id == id; });
    }
};

TEST_F(ClipTiltEditingTest, APieceThatIsNotAClipPieceShowsTheEmptyState)
{
    ScreenMotion3DInspector* panel = openWith();
    const std::vector<std::string> empty{"empty: Select a Clip piece on the timeline to add or edit its 3D movement."};
    selection().setSelected(Slot::clipPiece, std::nullopt);
    EXPECT_EQ(rows(panel), empty);
    selection().setSelected(Slot::clipPiece, current().cameraSegments[0].id);
    EXPECT_EQ(rows(panel), empty);

    selection().setSelected(Slot::clipPiece, piece().id);
    EXPECT_EQ(rows(panel), (std::vector<std::string>{
                               "empty: Choose a preset or start from neutral poses. Zoom remains available as a separate "
                               "camera effect.",
                               "[Quick Start]", "button: Showcase Right", "button: Showcase Left", "button: Reveal Right",
                               "button: Reveal Left", "button: Cross Sweep", "button: Hero Orbit", "button: Start from Scratch"}));
}

TEST_F(ClipTiltEditingTest, EachButtonIsOneUndoStepAtOnce)
{
    ScreenMotion3DInspector* panel = openWith();
    presetTile(panel, "reveal-left")->click();
    EXPECT_EQ(piece().screenMotion3D, preset("reveal-left").motion);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(document().undoActionName(), "Edit 3D Motion");

    button(panel, "Swap Start & End")->click();
    EXPECT_EQ(piece().screenMotion3D, preset("showcase-left").motion);
    EXPECT_EQ(undoSteps(), 2u);

    choose(panel, "End");
    button(panel, "Reset Pose")->click();
    EXPECT_EQ(piece().screenMotion3D->startPose, preset("showcase-left").motion.startPose);
    EXPECT_EQ(piece().screenMotion3D->endPose, ScreenMotionPose::identity());
    EXPECT_EQ(undoSteps(), 3u);
    settle();
    EXPECT_EQ(undoSteps(), 3u) << "nothing was left for the timer";

    document().undo();
    document().undo();
    EXPECT_EQ(piece().screenMotion3D, preset("reveal-left").motion);
}

TEST_F(ClipTiltEditingTest, MirroringCopiesThePoseToTheOtherEndReversed)
{
    ScreenMotion3DInspector* panel = openWith(preset("reveal-left").motion);
    SettingSlider* spin = slider(panel, "Spin Z");
    spin->slider()->setValueFromAssistant(10);
    EXPECT_EQ(piece().screenMotion3D->startPose, (ScreenMotionPose{35, -35, 10, 0.7, 2.0, -0.1, 0.06}));
    button(panel, "Mirror Start to End")->click();
    EXPECT_EQ(piece().screenMotion3D->endPose, (ScreenMotionPose{-35, 35, -10, 0.7, 2.0, 0.1, -0.06}));
    EXPECT_EQ(piece().screenMotion3D->startPose.spinZ, 10);
    EXPECT_EQ(panel->endpoint(), Endpoint::start);
}

TEST_F(ClipTiltEditingTest, ADragWritesAsItGoesAndIsOneStepAtItsEnd)
{
    ScreenMotion3DInspector* panel = openWith(neutralMotion());
    const auto shown = rows(panel);
    const auto pose = std::ranges::find(shown, "[Start Pose]");
    ASSERT_NE(pose, shown.end());
    EXPECT_EQ(std::vector<std::string>(pose + 1, pose + 8),
              (std::vector<std::string>{"Tilt X: 0°", "Tilt Y: 0°", "Spin Z: 0°", "Perspective: 50%", "Scale: 1.00×",
                                        "Offset X: +0%", "Offset Y: +0%"}));
    int writes = 0;
    QObject::connect(&document(), &ProjectDocument::projectChanged, [&] { ++writes; });
    drag(slider(panel, "Tilt Y"), 0, -40, 10);
    EXPECT_EQ(writes, 10) << "taking hold of the knob writes nothing; each of the 10 moves does";
    EXPECT_NEAR(piece().screenMotion3D->startPose.tiltY, -40, 1e-9);
    EXPECT_EQ(slider(panel, "Tilt Y")->formattedValue(), "-40°");
    EXPECT_EQ(undoSteps(), 1u);
    document().undo();
    EXPECT_EQ(piece().screenMotion3D, neutralMotion());
    EXPECT_EQ(slider(panel, "Tilt Y")->formattedValue(), "0°");
}

TEST_F(ClipTiltEditingTest, TheEndpointChoiceShowsItsPoseAndStartsAtTheStartWhenShownAnew)
{
    ScreenMotion3DInspector* panel = openWith(preset("cross-sweep").motion);
    choose(panel, "End");
    EXPECT_EQ(panel->endpoint(), Endpoint::end);
    EXPECT_EQ(std::ranges::count(rows(panel), "[End Pose]"), 1);
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "2.00×");
    EXPECT_EQ(slider(panel, "Offset Y")->formattedValue(), "-6%");
    EXPECT_NE(button(panel, "Mirror End to Start"), nullptr);

    panel->hide();
    panel->show();
    EXPECT_EQ(panel->endpoint(), Endpoint::start);
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "1.25×");
    EXPECT_EQ(slider(panel, "Offset X")->formattedValue(), "-16%");
}

TEST_F(ClipTiltEditingTest, RemovingTheMotionGoesBackToTheStartAndUndoBringsItBack)
{
    ScreenMotion3DInspector* panel = openWith(preset("hero-orbit").motion);
    button(panel, "Remove 3D Motion")->click();
    EXPECT_FALSE(piece().screenMotion3D);
    EXPECT_EQ(std::ranges::count(rows(panel), "[Quick Start]"), 1);
    EXPECT_EQ(undoSteps(), 1u);
    document().undo();
    EXPECT_EQ(piece().screenMotion3D, preset("hero-orbit").motion);
    EXPECT_EQ(std::ranges::count(rows(panel), "[Quick Presets]"), 1);

    button(panel, "Remove 3D Motion")->click();
    button(panel, "Start from Scratch")->click();
    EXPECT_EQ(piece().screenMotion3D, neutralMotion());
}

TEST_F(ClipTiltEditingTest, APresetsTitleShrinksAndThenCutsToStayInsideANarrowTile)
{
    ScreenMotion3DInspector* panel = openWith();
    MotionPresetTile* tile = presetTile(panel, "showcase-right");
    ASSERT_NE(tile, nullptr);
    std::vector<DrawnText> titles;
    setDrawnTextObserver([&](const DrawnText& text) {
        if (text.device == tile)
            titles.push_back(text);
    });
    struct Case {
        int width;
        bool shrunk;
        bool whole;
    };
    // Wide enough; a little short (the title shrinks); far too short (it shrinks as far as it
    // may, then ends in an ellipsis).
    for (const Case c : {Case{160, false, true}, Case{108, true, true}, Case{70, true, false}}) {
        SCOPED_TRACE(c.width);
        titles.clear();
        tile->setFixedWidth(c.width);
        tile->grab();
        ASSERT_EQ(titles.size(), 1u);
        const DrawnText& title = titles.front();
        EXPECT_EQ(title.text == "Showcase Right", c.whole) << title.text.toStdString();
        EXPECT_EQ(title.pixelSize < 10.9, c.shrunk) << title.pixelSize;
        EXPECT_GE(title.pixelSize, 11 * 0.8 - 0.01);
        EXPECT_GE(title.box.left(), 0);
        EXPECT_LE(title.box.right(), c.width);
    }
    setDrawnTextObserver({});
}

} // namespace
} // namespace pal
