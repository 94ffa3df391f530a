// The Device tab over an open project: the models and modes each kind of recording is offered, the
// writes of its choices and their undo steps, and the badge of a recorded device.
#include "LookInspectorFixture.h"
#include "LookTestCatalog.h"

#include "editor/inspectors/look/DeviceFrameChoices.h"
#include "editor/inspectors/look/DeviceFrameInspector.h"
#include "features/decorations/background/EditorImageCache.h"

#include <QMenu>

namespace pal {
namespace {

using testing::LookInspectorTest;

class DeviceFrameInspectorTest : public LookInspectorTest {
protected:
    DeviceFrameInspector* openWith(DeviceFrameSettings frame, std::optional<CaptureSourceMetadata::DeviceInfo> device,
                                   const DeviceFrameCatalog& catalog)
    {
        RecordingProject p = project();
        p.deviceFrame = frame;
        if (device)
            p.captureSource = CaptureSourceMetadata{CaptureSourceMetadata::Kind::iosDevice, device};
        open(p);
        return show(new DeviceFrameInspector(document(), catalog, EditorImageCache::shared()));
    }

    static DeviceFrameSettings shownFrame()
    {
        DeviceFrameSettings frame;
        frame.enabled = true;
        frame.renderMode.reset();
        return frame;
    }

    static CaptureSourceMetadata::DeviceInfo device(std::string deviceClass, std::optional<std::string> name = std::nullopt)
    {
        CaptureSourceMetadata::DeviceInfo info;
        info.deviceClass = std::move(deviceClass);
        info.marketingName = std::move(name);
        return info;
    }

    static std::vector<std::string> menuEntries(GlassMenu* menu)
    {
        menu->openMenu(GlassMenu::Opening::pointer);
        std::vector<std::string> entries;
        for (QAction* action : menu->menu()->actions())
            entries.push_back(action->text().toStdString());
        menu->menu()->close();
        return entries;
    }

    static void pick(GlassMenu* menu, const QString& entry)
    {
        menu->openMenu(GlassMenu::Opening::pointer);
        for (QAction* action : menu->menu()->actions())
            if (action->text() == entry)
                action->trigger();
        menu->menu()->close();
    }

    const DeviceFrameCatalog testCatalog = testing::lookTestCatalog();
};

TEST_F(DeviceFrameInspectorTest, AScreenRecordingIsOfferedThePhoneModelsWithTheirPicturesAndBothModes)
{
    const DeviceFrameCatalog& catalog = DeviceFrameCatalog::shared();
    DeviceFrameInspector* panel = openWith(shownFrame(), std::nullopt, catalog);
    const std::string phone = catalog.defaultDefinition(DeviceClass::iPhone).displayName;
    EXPECT_EQ(rows(panel), (std::vector<std::string>{"Device Frame: on", "---", "[Mockup]", "picker: 2D",
                                                     "menu: " + phone, "menu: " + std::string(catalog.defaultDefinition(DeviceClass::iPhone).colors.front().displayName),
                                                     "---", "[Layout]", "picker: Portrait", "Scale: 1.00×"}));
    EXPECT_TRUE(panel->badgeText().isEmpty());

    std::vector<std::string> phones;
    for (const DeviceFrameDefinition& definition : catalog.definitions())
        if (definition.deviceFamily == DeviceClass::iPhone)
            phones.push_back(definition.displayName);
    ASSERT_GT(phones.size(), 1u);
    EXPECT_EQ(menuEntries(panel->modelMenu()), phones);

    // Each entry gets the picture of its frame, drawn off the main thread.
    panel->modelMenu()->openMenu(GlassMenu::Opening::pointer);
    const QList<QAction*> entries = panel->modelMenu()->menu()->actions();
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::ranges::all_of(entries, [](QAction* a) { return !a->icon().isNull(); }); },
                                120000));
    panel->modelMenu()->menu()->close();
}

TEST_F(DeviceFrameInspectorTest, ThreeDStoresTheModeAndAnUprightDeviceInOneStep)
{
    DeviceFrameSettings frame = shownFrame();
    frame.orientationMode = DeviceOrientationMode::landscapeLeft;
    DeviceFrameInspector* panel = openWith(frame, device("iPhone", "iPhone 15 Pro"), testCatalog);
    EXPECT_EQ(panel->badgeText(), "Recorded from iPhone 15 Pro");

    choose(panel, "3D");
    EXPECT_EQ(current().deviceFrame.renderMode, DeviceFrameRenderMode::threeD);
    EXPECT_EQ(current().deviceFrame.orientationMode, DeviceOrientationMode::portrait);
    EXPECT_EQ(rows(panel), (std::vector<std::string>{"text: Recorded from iPhone 15 Pro", "Device Frame: on", "---", "[Mockup]",
                                                     "picker: 3D", "row: iPhone 15 Pro Max / Black Titanium · 3D (selected)",
                                                     "---", "[Layout]", "Scale: 1.00×"}));
    settle();
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(document().undoActionName(), "Edit Device Frame");

    choose(panel, "2D");
    EXPECT_EQ(current().deviceFrame.orientationMode, DeviceOrientationMode::portrait);
    EXPECT_EQ(std::ranges::count(rows(panel), "menu: Phone A"), 1);
    document().undo();
    document().undo();
    EXPECT_EQ(current().deviceFrame, frame);
}

TEST_F(DeviceFrameInspectorTest, ATabletKeepsItsModelsAndOrientationWhateverTheStoredMode)
{
    DeviceFrameSettings frame = shownFrame();
    frame.renderMode = DeviceFrameRenderMode::threeD;
    DeviceFrameInspector* panel = openWith(frame, device("iPad"), testCatalog);
    EXPECT_EQ(rows(panel), (std::vector<std::string>{"text: Recorded from Ipad", "Device Frame: on", "---", "[Mockup]",
                                                     "menu: Tablet C", "menu: Silver", "---", "[Layout]", "picker: Portrait",
                                                     "Scale: 1.00×"}));
    EXPECT_EQ(menuEntries(panel->modelMenu()), std::vector<std::string>{"Tablet C"});
}

TEST_F(DeviceFrameInspectorTest, AnUnknownDeviceHasNoModelsButNamesTheFrameInForce)
{
    DeviceFrameInspector* panel = openWith(shownFrame(), device("unknown"), testCatalog);
    EXPECT_EQ(panel->badgeText(), "Recorded from Unknown");
    EXPECT_FALSE(panel->renderModes()->isVisibleTo(panel));
    EXPECT_EQ(panel->modelMenu()->text().toStdString(),
              testCatalog.defaultDefinition(DeviceClass::unknown).displayName);
    EXPECT_TRUE(menuEntries(panel->modelMenu()).empty());
}

TEST_F(DeviceFrameInspectorTest, AnotherModelStartsAtItsFirstColour)
{
    DeviceFrameSettings frame = shownFrame();
    frame.frameID = "iphone-a";
    frame.colorID = "starlight";
    DeviceFrameInspector* panel = openWith(frame, std::nullopt, testCatalog);
    EXPECT_EQ(panel->colorMenu()->text(), "Starlight");
    EXPECT_EQ(menuEntries(panel->colorMenu()), (std::vector<std::string>{"Midnight", "Starlight"}));

    int writes = 0;
    QObject::connect(&document(), &ProjectDocument::projectChanged, [&] { ++writes; });
    pick(panel->modelMenu(), "Phone B");
    EXPECT_EQ(writes, 2);
    EXPECT_EQ(current().deviceFrame.frameID, "iphone-b");
    EXPECT_FALSE(current().deviceFrame.colorID);
    EXPECT_FALSE(panel->colorMenu()->isVisibleTo(panel)) << "a model of one colour has no colour menu";
    settle();
    EXPECT_EQ(undoSteps(), 1u);

    pick(panel->modelMenu(), "Phone A");
    EXPECT_EQ(panel->colorMenu()->text(), "Midnight");
    pick(panel->colorMenu(), "Starlight");
    EXPECT_EQ(current().deviceFrame.colorID, "starlight");
}

TEST_F(DeviceFrameInspectorTest, ALandscapeRightDeviceMarksNeitherOrientation)
{
    DeviceFrameSettings frame = shownFrame();
    frame.orientationMode = DeviceOrientationMode::landscapeRight;
    DeviceFrameInspector* panel = openWith(frame, std::nullopt, testCatalog);
    EXPECT_EQ(panel->orientations()->chosenIndex(), std::nullopt);
    choose(panel, "Landscape");
    EXPECT_EQ(current().deviceFrame.orientationMode, DeviceOrientationMode::landscapeLeft);
}

TEST_F(DeviceFrameInspectorTest, TurningTheFrameOffHidesItsChoicesAndKeepsThem)
{
    DeviceFrameSettings frame = shownFrame();
    frame.frameID = "iphone-b";
    frame.scale = 1.5;
    DeviceFrameInspector* panel = openWith(frame, std::nullopt, testCatalog);
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "1.50×");
    toggle(panel, "Device Frame")->toggleSwitch()->click();
    EXPECT_EQ(rows(panel), std::vector<std::string>{"Device Frame: off"});
    toggle(panel, "Device Frame")->toggleSwitch()->click();
    EXPECT_EQ(current().deviceFrame, frame);
    drag(slider(panel, "Scale"), 1.5, 0.5);
    EXPECT_EQ(slider(panel, "Scale")->formattedValue(), "0.50×");
    EXPECT_EQ(undoSteps(), 1u) << "off and on again is no change of its own";
}

} // namespace
} // namespace pal
