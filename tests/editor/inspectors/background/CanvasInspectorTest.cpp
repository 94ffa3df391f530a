// The Canvas tab: the framing and shadow rows' readouts, the strength that hides with the shadow
// and comes back as it was, undo steps of the toggle, and the tab in the open editor writing the
// saved project.
#include "BackgroundFixture.h"

#include "editor/screen/EditorPlugInRegistry.h"
#include "editor/screen/InspectorSwitcher.h"
#include "editor/screen/EditorScreenFixture.h"
#include "ui/controls/GlassSlider.h"
#include "ui/controls/SettingSlider.h"
#include "ui/controls/ToggleRows.h"

#include <nlohmann/json.hpp>

namespace pal::testing {
namespace {

class Canvas : public BackgroundFixture {};

TEST_F(Canvas, ReadoutsCutTowardZero)
{
    open(solid(0, 0, 0));
    const struct {
        SettingSlider* (CanvasInspector::*row)() const;
        double value;
        const char* reads;
    } cases[] = {
        {&CanvasInspector::padding, 159.99, "159"}, {&CanvasInspector::padding, 47.8, "47"},
        {&CanvasInspector::cornerRadius, 0.4, "0"}, {&CanvasInspector::cornerRadius, 80, "80"},
        {&CanvasInspector::strength, 0.999, "99%"}, {&CanvasInspector::strength, 0.005, "0%"},
        {&CanvasInspector::strength, 1, "100%"},    {&CanvasInspector::strength, 0.555, "55%"},
    };
    for (const auto& c : cases) {
        SettingSlider* row = (canvas().*c.row)();
        row->slider()->setValueFromAssistant(c.value);
        EXPECT_EQ(row->formattedValue(), QString::fromUtf8(c.reads)) << row->title().toStdString() << " " << c.value;
    }
    // Stored as they came, without rounding.
    EXPECT_EQ(document->project().canvas.padding, 47.8);
    EXPECT_EQ(document->project().canvas.shadowOpacity, 0.555);
}

TEST_F(Canvas, HandEditedNumbersShowAsFramesDrawThemAndStayStoredUntilChanged)
{
    open(solid(0, 0, 0));
    document->modify([](RecordingProject& p) {
        p.canvas.padding = 99999;
        p.canvas.cornerRadius = -50;
        p.canvas.shadowEnabled = true;
        p.canvas.shadowOpacity = 7;
    });
    const struct {
        SettingSlider* (CanvasInspector::*row)() const;
        double drawn;
        const char* reads;
    } cases[] = {
        {&CanvasInspector::padding, 160, "160"},
        {&CanvasInspector::cornerRadius, 0, "0"},
        {&CanvasInspector::strength, 1, "100%"},
    };
    for (const auto& c : cases) {
        SettingSlider* row = (canvas().*c.row)();
        SCOPED_TRACE(row->title().toStdString());
        EXPECT_EQ(row->formattedValue(), QString::fromUtf8(c.reads));
        EXPECT_EQ(row->slider()->value(), c.drawn);
    }
    EXPECT_EQ(document->project().canvas.padding, 99999);
    EXPECT_EQ(document->project().canvas.cornerRadius, -50);
    EXPECT_EQ(document->project().canvas.shadowOpacity, 7);

    canvas().padding()->slider()->setValueFromAssistant(40);
    EXPECT_EQ(document->project().canvas.padding, 40);
    EXPECT_EQ(document->project().canvas.cornerRadius, -50);
}

TEST_F(Canvas, TheStrengthShowsOnlyWithTheShadowAndKeepsItsValue)
{
    open(solid(0, 0, 0));
    document->modify([](RecordingProject& p) {
        p.canvas.shadowEnabled = false;
        p.canvas.shadowOpacity = 0.42;
    });
    EXPECT_FALSE(canvas().strength()->isVisibleTo(&canvas()));
    canvas().dropShadow()->toggleSwitch()->click();
    EXPECT_TRUE(document->project().canvas.shadowEnabled);
    EXPECT_TRUE(canvas().strength()->isVisibleTo(&canvas()));
    EXPECT_EQ(canvas().strength()->formattedValue(), "42%");
    canvas().dropShadow()->toggleSwitch()->click();
    EXPECT_FALSE(canvas().strength()->isVisibleTo(&canvas()));
    EXPECT_EQ(document->project().canvas.shadowOpacity, 0.42);
}

TEST_F(Canvas, TheShadowToggledTwiceWithinTheDelayLeavesNoUndoStep)
{
    open(solid(0, 0, 0));
    canvas().dropShadow()->toggleSwitch()->click();
    clock.advance(std::chrono::milliseconds(200));
    canvas().dropShadow()->toggleSwitch()->click();
    settle();
    EXPECT_EQ(undoSteps(), 0u);

    // Once is one step, on the document's timer.
    canvas().dropShadow()->toggleSwitch()->click();
    EXPECT_EQ(undoSteps(), 0u);
    settle();
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(Canvas, TheEditorsCanvasTabWritesTheSavedProject)
{
    EditorScreenFixture editor;
    RecordingProject project = EditorScreenFixture::recordingProject(1);
    project.canvas.background = solid(0.3, 0.3, 0.3);
    const fs::path packageFolder = editor.package("Canvas", project, 1);
    ManualScheduler scheduler;
    auto view = editor.view(EditorScreenFixture::loaded(project), packageFolder, scheduler, editorPlugIns());
    view->resize(1280, 800);
    view->show();
    auto* inspector = view->findChild<CanvasInspector*>();
    ASSERT_NE(inspector, nullptr) << "the Canvas tab is the first one shown";

    inspector->background()->categoryTiles()[std::size_t(BackgroundCategory::gradient)]->click();
    emit inspector->padding()->valueEdited(64.5);
    emit inspector->padding()->dragEnded();
    scheduler.advance(std::chrono::seconds(2));
    view.reset(); // closing saves what is pending

    std::ifstream saved(packageFolder / "project.json");
    const auto json = nlohmann::json::parse(saved);
    EXPECT_EQ(json["canvas"]["padding"], 64.5);
    EXPECT_EQ(json["canvas"]["background"]["mesh"]["_0"]["seed"], 1001);
}

} // namespace
} // namespace pal::testing
