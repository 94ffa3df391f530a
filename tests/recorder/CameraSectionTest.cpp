#include "recorder/inputs/CameraSectionView.h"

#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "recorder/RecorderTestModels.h"
#include "recorder/permissions/PermissionViews.h"
#include "support/SyntheticCamera.h"
#include "ui/controls/GlassMenu.h"
#include "ui/controls/ToggleRows.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using Status = PermissionStatus;

// The section over the real preview controller and device list, both fed by synthetic cameras.
class CameraSectionTest : public ::testing::Test {
protected:
    CameraSectionTest()
        : backend(std::make_shared<test::SyntheticCameraBackend>()), permissions(probes.probes()),
          devices(CameraDeviceProvider(backend)), preview(backend),
          section(permissions, devices, preview, [this](PermissionKind kind) { openedSettings.push_back(kind); })
    {
        backend->options.width = 64;
        backend->options.height = 48;
        backend->listed = {{"cam-a", "Desk Camera", false}, {"cam-b", "Room Camera", false}};
        permissions.refresh();
    }
    ~CameraSectionTest() override { preview.lifecycle().drain(); }

    // What the preview runs once every request so far has been handled.
    std::optional<std::string> previewing()
    {
        preview.lifecycle().drain();
        return preview.lifecycle().hasActiveStream() ? preview.currentDeviceID() : std::nullopt;
    }

    test::ScriptedProbes probes;
    std::shared_ptr<test::SyntheticCameraBackend> backend;
    RecordingPermissions permissions;
    CameraDeviceListModel devices;
    CameraPreviewController preview;
    std::vector<PermissionKind> openedSettings;
    CameraSectionView section;
};

TEST_F(CameraSectionTest, ThePreviewFollowsTheSwitchAndTheChoiceWhileOnScreen)
{
    section.show();
    EXPECT_EQ(devices.selectedDeviceID(), "cam-a"); // listed when shown
    EXPECT_EQ(previewing(), std::nullopt);          // but nothing previews yet

    QSignalSpy edited(&section, &CameraSectionView::cameraEnabledEdited);
    QTest::mouseClick(section.cameraToggle()->toggleSwitch(), Qt::LeftButton);
    ASSERT_EQ(edited.count(), 1);
    EXPECT_TRUE(section.isCameraEnabled());
    EXPECT_EQ(previewing(), "cam-a");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview.picture().isNull(); }, 30000)) << "no live picture arrived";

    EXPECT_TRUE(section.cameraMenu()->isVisible());
    EXPECT_EQ(section.cameraMenu()->text(), "Desk Camera");
    section.cameraMenu()->openMenu(GlassMenu::Opening::keyboard);
    const QList<QAction*> items = section.cameraMenu()->menu()->actions();
    section.cameraMenu()->menu()->close();
    ASSERT_EQ(items.size(), 2);
    items[1]->trigger();
    EXPECT_EQ(devices.selectedDeviceID(), "cam-b");
    EXPECT_EQ(previewing(), "cam-b");
    EXPECT_EQ(backend->running.load(), 1); // the old camera was let go

    QTest::mouseClick(section.cameraToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_EQ(previewing(), std::nullopt);
    devices.setSelectedDeviceID("cam-a"); // while off only the choice changes
    EXPECT_EQ(previewing(), std::nullopt);
    section.setCameraEnabled(true);
    EXPECT_EQ(previewing(), "cam-a");

    // Leaving the screen lets the camera go even while on; coming back starts nothing by itself.
    section.hide();
    EXPECT_EQ(previewing(), std::nullopt);
    EXPECT_EQ(preview.currentDeviceID(), std::nullopt);
    section.show();
    EXPECT_EQ(previewing(), std::nullopt);
    EXPECT_EQ(backend->running.load(), 0);

    // A camera that goes away moves the preview to the first one left.
    backend->listed = {{"cam-b", "Room Camera", false}};
    devices.refresh();
    EXPECT_EQ(previewing(), "cam-b");
    EXPECT_FALSE(section.cameraMenu()->isVisible()); // one camera: no menu
    backend->listed.clear();
    devices.refresh();
    EXPECT_EQ(previewing(), std::nullopt);
    EXPECT_TRUE(section.noCameraNote()->isVisible());
}

TEST_F(CameraSectionTest, PermissionDecidesWhatTheSwitchDoes)
{
    section.show();
    probes.answers[PermissionKind::camera] = Status::notDetermined;
    permissions.refresh();
    section.setCameraEnabled(false);

    // Refused at the prompt: stays off, offers the settings, and shows no choice.
    probes.answers[PermissionKind::camera] = Status::denied;
    QSignalSpy edited(&section, &CameraSectionView::cameraEnabledEdited);
    QTest::mouseClick(section.cameraToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(section.isCameraEnabled());
    EXPECT_EQ(edited.count(), 0);
    EXPECT_EQ(section.cameraToggle()->control(), GatedControl::openSettingsLink);
    QTest::mouseClick(section.cameraToggle()->openSettingsLink(), Qt::LeftButton);
    EXPECT_EQ(openedSettings, std::vector{PermissionKind::camera});

    section.setCameraEnabled(true); // on, but not allowed: no choice is offered
    EXPECT_FALSE(section.cameraMenu()->isVisible());
    EXPECT_FALSE(section.noCameraNote()->isVisible());

    // Allowed at the prompt: on, and the preview starts with the current choice.
    section.setCameraEnabled(false);
    probes.answers[PermissionKind::camera] = Status::notDetermined;
    permissions.refresh();
    probes.answers[PermissionKind::camera] = Status::granted;
    QTest::mouseClick(section.cameraToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(section.isCameraEnabled());
    EXPECT_EQ(edited.count(), 1);
    EXPECT_EQ(previewing(), "cam-a");
}

TEST_F(CameraSectionTest, ADisabledSectionIgnoresClicksButStillListsCameras)
{
    section.setInputsDisabled(true);
    section.show();
    EXPECT_EQ(devices.devices().size(), 2u);
    QTest::mouseClick(section.cameraToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(section.isCameraEnabled());
    EXPECT_EQ(previewing(), std::nullopt);
}

} // namespace
} // namespace pal
