#include "recorder/permissions/PermissionViews.h"
#include "recorder/RecorderTestModels.h"
#include "ui/controls/TextAndSymbol.h"
#include "ui/controls/ToggleRows.h"
#include "ui/tokens/Theme.h"

#include <QLabel>

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace pal {
namespace {

using Status = PermissionStatus;

TEST(PermissionGatedToggle, ControlPerStatus)
{
    EXPECT_EQ(gatedControl(Status::granted, false), GatedControl::plainSwitch);
    EXPECT_EQ(gatedControl(Status::granted, true), GatedControl::plainSwitch);
    EXPECT_EQ(gatedControl(Status::notDetermined, false), GatedControl::requestingSwitch);
    EXPECT_EQ(gatedControl(Status::denied, true), GatedControl::requestingSwitch);
    EXPECT_EQ(gatedControl(Status::denied, false), GatedControl::openSettingsLink);
}

struct ToggleSpies {
    explicit ToggleSpies(PermissionGatedToggle& toggle)
        : edited(&toggle, &PermissionGatedToggle::isOnEdited), requested(&toggle, &PermissionGatedToggle::requested),
          settings(&toggle, &PermissionGatedToggle::openSettingsRequested)
    {
    }
    QSignalSpy edited, requested, settings;
};

TEST(PermissionGatedToggle, SwitchingOnAsksUnlessGranted)
{
    {
        PermissionGatedToggle toggle("mic.fill", "Microphone", Status::granted, false);
        toggle.show();
        ToggleSpies spies(toggle);
        EXPECT_EQ(toggle.icon()->color(), Theme::textTertiary());
        QTest::mouseClick(toggle.toggleSwitch(), Qt::LeftButton);
        ASSERT_EQ(spies.edited.count(), 1);
        EXPECT_TRUE(spies.edited.front().front().toBool());
        toggle.setOn(true);
        EXPECT_EQ(toggle.icon()->color(), Theme::accentSoft());
    }
    {
        PermissionGatedToggle toggle("mic.fill", "Microphone", Status::notDetermined, false);
        toggle.show();
        ToggleSpies spies(toggle);
        QTest::mouseClick(toggle.toggleSwitch(), Qt::LeftButton);
        EXPECT_EQ(spies.requested.count(), 1);
        EXPECT_EQ(spies.edited.count(), 0);
        EXPECT_FALSE(toggle.toggleSwitch()->isChecked()); // off until the caller says otherwise
    }
    {
        // Remembered on, not yet allowed: turning it off needs no request, and the icon stays dim.
        PermissionGatedToggle toggle("mic.fill", "Microphone", Status::notDetermined, true);
        toggle.show();
        ToggleSpies spies(toggle);
        EXPECT_EQ(toggle.icon()->color(), Theme::textTertiary());
        QTest::mouseClick(toggle.toggleSwitch(), Qt::LeftButton);
        EXPECT_EQ(spies.requested.count(), 0);
        ASSERT_EQ(spies.edited.count(), 1);
        EXPECT_FALSE(spies.edited.front().front().toBool());
    }
}

TEST(PermissionGatedToggle, RefusedRowsOfferSettingsOrAskAgain)
{
    PermissionGatedToggle camera("video.fill", "Camera", Status::denied, false);
    camera.show();
    ToggleSpies cameraSpies(camera);
    EXPECT_FALSE(camera.toggleSwitch()->isVisible());
    ASSERT_TRUE(camera.openSettingsLink()->isVisible());
    QTest::mouseClick(camera.openSettingsLink(), Qt::LeftButton);
    EXPECT_EQ(cameraSpies.settings.count(), 1);
    EXPECT_EQ(cameraSpies.requested.count(), 0);
    EXPECT_EQ(camera.captionLabel(), nullptr);

    PermissionGatedToggle keys("keyboard", "Keyboard activity", Status::denied, false, true, QStringLiteral("Shows shortcuts"));
    keys.show();
    ToggleSpies keySpies(keys);
    ASSERT_TRUE(keys.toggleSwitch()->isVisible());
    QTest::mouseClick(keys.toggleSwitch(), Qt::LeftButton);
    EXPECT_EQ(keySpies.requested.count(), 1);
    ASSERT_NE(keys.captionLabel(), nullptr);
    EXPECT_EQ(keys.captionLabel()->text(), "Shows shortcuts");
}

using test::ScriptedProbes;

TEST(PermissionsSectionView, ActionsFollowTheStatuses)
{
    ScriptedProbes scripted;
    RecordingPermissions permissions(scripted.probes());
    PermissionsSectionView section(permissions);
    for (PermissionKind kind : allPermissionKinds)
        EXPECT_EQ(section.actions(kind), QStringList{"Continue"}) << rawValue(kind); // nothing read yet

    scripted.answers = {{PermissionKind::screenRecording, Status::denied},
                        {PermissionKind::microphone, Status::denied},
                        {PermissionKind::camera, Status::denied},
                        {PermissionKind::inputMonitoring, Status::granted}};
    permissions.refresh();
    QCoreApplication::processEvents();
    EXPECT_EQ(section.actions(PermissionKind::screenRecording), (QStringList{"Continue", "Open Settings"}));
    EXPECT_EQ(section.actions(PermissionKind::microphone), QStringList{"Open Settings"});
    EXPECT_EQ(section.actions(PermissionKind::camera), QStringList{"Open Settings"});
    EXPECT_EQ(section.actions(PermissionKind::inputMonitoring), QStringList{"Allowed"});
}

TEST(PermissionsSectionView, ScreenRequestRereadsEveryKind)
{
    ScriptedProbes scripted;
    scripted.answers[PermissionKind::screenRecording] = Status::denied;
    scripted.answers[PermissionKind::camera] = Status::denied;
    RecordingPermissions permissions(scripted.probes());
    permissions.refresh();
    // The camera was allowed meanwhile; asking for the screen shows it too.
    scripted.answers[PermissionKind::camera] = Status::granted;
    scripted.answers[PermissionKind::screenRecording] = Status::granted;
    PermissionsSectionView::request(permissions, PermissionKind::screenRecording);
    EXPECT_EQ(permissions.screenRecording(), Status::granted);
    EXPECT_EQ(permissions.camera(), Status::granted);

    // A microphone request has no follow-up: the others are not read again.
    const auto readsBefore = scripted.reads;
    PermissionsSectionView::request(permissions, PermissionKind::microphone);
    EXPECT_EQ(scripted.reads[PermissionKind::camera], readsBefore.at(PermissionKind::camera));
    EXPECT_EQ(scripted.reads[PermissionKind::screenRecording], readsBefore.at(PermissionKind::screenRecording));
}

} // namespace
} // namespace pal
