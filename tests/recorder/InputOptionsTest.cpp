#include "recorder/inputs/InputOptionsView.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"

#include "recorder/RecorderTestModels.h"
#include "recorder/permissions/PermissionViews.h"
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

MicrophoneDevice mic(const char* id) { return {id, std::string("Mic ") + id}; }

TEST(MicrophoneDeviceListModel, RefreshKeepsAListedChoiceElseTakesTheDefaultElseTheFirst)
{
    struct Case {
        const char* what;
        std::optional<std::string> before;
        MicrophoneDeviceList listed;
        std::optional<std::string> after;
    };
    const Case cases[] = {
        {"first load takes the default", std::nullopt, {{mic("a"), mic("b")}, "b"}, "b"},
        {"a listed choice stays", "a", {{mic("a"), mic("b")}, "b"}, "a"},
        {"an unlisted choice goes to the default", "gone", {{mic("a"), mic("b")}, "b"}, "b"},
        {"a default that isn't listed gives the first", "gone", {{mic("a"), mic("b")}, "monitor"}, "a"},
        {"no default gives the first", std::nullopt, {{mic("a")}, std::nullopt}, "a"},
        {"an empty list clears the choice", "a", {{}, std::nullopt}, std::nullopt},
    };
    for (const Case& c : cases) {
        MicrophoneDeviceListModel model([&] { return c.listed; });
        model.setSelectedDeviceID(c.before);
        QSignalSpy devices(&model, &MicrophoneDeviceListModel::devicesChanged);
        model.refresh();
        EXPECT_EQ(model.selectedDeviceID(), c.after) << c.what;
        EXPECT_EQ(model.devices(), c.listed.devices) << c.what;
        EXPECT_EQ(devices.count(), 1) << c.what;
    }
}

TEST(MicrophoneDeviceListModel, TheServersInputsWithoutMonitorsSortedByNameAndAMonitorIsNoDefault)
{
    PulseSourceList listed;
    listed.sources = {{"alsa_input.usb", "usb Desk Mic", false},
                      {"null.monitor", "Monitor of Null Output", true},
                      {"alsa_input.pci", "Built-in Audio", false},
                      {"bare", "", false}};
    listed.defaultSourceName = "null.monitor";
    const MicrophoneDeviceList expected{{{"bare", "bare"}, {"alsa_input.pci", "Built-in Audio"}, {"alsa_input.usb", "usb Desk Mic"}},
                                        std::nullopt};
    EXPECT_EQ(microphonesFrom(listed), expected);
    listed.defaultSourceName = "alsa_input.usb";
    EXPECT_EQ(microphonesFrom(listed).defaultDeviceID, "alsa_input.usb");
}

TEST(AudioApplications, OfferedOncePerProgramWithoutThisOneSortedStablyByName)
{
    const std::vector<PulseAudioClient> clients{
        {"player", "Player", 10},
        {"self", "Pallastrome", 42},  // this process
        {"player", "Player", 11},     // a second stream of the same program
        {"beeper", "", 12},           // no name: sorts first, named by its executable
        {"", "Tuner", 13},            // no executable: known by its name
        {"zeta", "Player", 14},       // same name as an earlier one: keeps the server's order
        {"viewer", "browser", 15},    // lower case sorts after upper case
    };
    const std::vector<AudioApplication> expected{
        {"beeper", std::nullopt}, {"player", "Player"}, {"zeta", "Player"}, {"Tuner", "Tuner"}, {"viewer", "browser"}};
    EXPECT_EQ(runningApplications(clients, 42), expected);
}

TEST(AudioApplications, SummaryLabelsAndToggling)
{
    EXPECT_EQ(applicationSummary({}), "All applications");
    EXPECT_EQ(applicationSummary({"player"}), "1 application(s)");
    EXPECT_EQ(applicationSummary({"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}), "12 application(s)");

    const std::set<std::string> chosen{"player"};
    EXPECT_EQ(applicationMenuLabel({"player", "Player"}, chosen), QString::fromUtf8("✓ Player"));
    EXPECT_EQ(applicationMenuLabel({"beeper", std::nullopt}, chosen), "beeper");
    EXPECT_EQ(applicationMenuLabel({std::nullopt, std::nullopt}, chosen), "Application");

    RecordingInputOptions options;
    options.selectedAudioApplicationBundleIDs = {"gone"}; // a program that stopped still counts
    toggleApplication(options, {"player", "Player"});
    EXPECT_EQ(options.selectedAudioApplicationBundleIDs, (std::set<std::string>{"gone", "player"}));
    toggleApplication(options, {"player", "Player"});
    EXPECT_EQ(options.selectedAudioApplicationBundleIDs, (std::set<std::string>{"gone"}));
    toggleApplication(options, {std::nullopt, "Nameless"});
    EXPECT_EQ(options.selectedAudioApplicationBundleIDs, (std::set<std::string>{"gone"}));
}

class InputOptionsViewTest : public ::testing::Test {
protected:
    InputOptionsViewTest()
        : permissions(probes.probes()), microphones([this] { return microphoneList; }),
          view(permissions, microphones, [this] { return applications; },
               [this](PermissionKind kind) { openedSettings.push_back(kind); })
    {
        permissions.refresh();
        view.show();
    }

    // Picks a menu's entry by its text, as a click on it would.
    static void choose(GlassMenu* menu, const QString& text)
    {
        menu->menu()->clear();
        menu->openMenu(GlassMenu::Opening::keyboard);
        for (QAction* action : menu->menu()->actions())
            if (action->text() == text) {
                menu->menu()->close();
                action->trigger();
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
    }
    static QStringList entries(GlassMenu* menu)
    {
        menu->openMenu(GlassMenu::Opening::keyboard);
        QStringList texts;
        for (QAction* action : menu->menu()->actions())
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        menu->menu()->close();
        return texts;
    }

    test::ScriptedProbes probes;
    RecordingPermissions permissions;
    MicrophoneDeviceList microphoneList{{mic("a"), mic("b")}, "b"};
    MicrophoneDeviceListModel microphones;
    std::vector<AudioApplication> applications{{"player", "Player"}, {"tuner", "Tuner"}};
    std::vector<PermissionKind> openedSettings;
    InputOptionsView view;
};

TEST_F(InputOptionsViewTest, SystemAudioShowsTheProgramMenuWhichChoosesPrograms)
{
    QSignalSpy edited(&view, &InputOptionsView::optionsEdited);
    EXPECT_FALSE(view.applicationMenu()->isVisible());
    QTest::mouseClick(view.systemAudioToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_TRUE(view.options().systemAudio);
    EXPECT_TRUE(view.applicationMenu()->isVisible());
    EXPECT_EQ(view.applicationMenu()->text(), "All applications");
    EXPECT_EQ(entries(view.applicationMenu()), (QStringList{"All Applications", "-", "Player", "Tuner"}));

    choose(view.applicationMenu(), "Tuner");
    EXPECT_EQ(view.applicationMenu()->text(), "1 application(s)");
    EXPECT_EQ(entries(view.applicationMenu()), (QStringList{"All Applications", "-", "Player", QString::fromUtf8("✓ Tuner")}));

    // Off and on again keeps the chosen programs.
    QTest::mouseClick(view.systemAudioToggle()->toggleSwitch(), Qt::LeftButton);
    QTest::mouseClick(view.systemAudioToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_EQ(view.applicationMenu()->text(), "1 application(s)");

    choose(view.applicationMenu(), "All Applications");
    EXPECT_TRUE(view.options().selectedAudioApplicationBundleIDs.empty());
    ASSERT_FALSE(edited.isEmpty());
    EXPECT_EQ(edited.back().front().value<RecordingInputOptions>(), view.options());
}

TEST_F(InputOptionsViewTest, TheMicrophoneChoiceShowsOnlyWhileOnAndAllowed)
{
    // Shown once: the list came with the panel.
    EXPECT_EQ(microphones.selectedDeviceID(), "b");
    struct Case {
        bool on;
        Status status;
        bool haveDevices;
        bool menu;
        bool note;
    };
    const Case cases[] = {
        {false, Status::granted, true, false, false},
        {true, Status::granted, true, true, false},
        {true, Status::granted, false, false, true},
        {true, Status::notDetermined, true, false, false},
        {true, Status::denied, true, false, false},
    };
    for (const Case& c : cases) {
        probes.answers[PermissionKind::microphone] = c.status;
        permissions.refresh();
        microphoneList.devices = c.haveDevices ? std::vector{mic("a"), mic("b")} : std::vector<MicrophoneDevice>{};
        microphones.refresh();
        RecordingInputOptions options;
        options.microphone = c.on;
        view.setOptions(options);
        EXPECT_EQ(view.microphoneMenu()->isVisible(), c.menu) << c.on << int(c.status) << c.haveDevices;
        EXPECT_EQ(view.noMicrophoneNote()->isVisible(), c.note) << c.on << int(c.status) << c.haveDevices;
    }

    // One microphone still gets its menu; an unlisted choice reads "Choose a microphone".
    probes.answers[PermissionKind::microphone] = Status::granted;
    permissions.refresh();
    microphoneList.devices = {mic("a")};
    microphones.refresh();
    EXPECT_TRUE(view.microphoneMenu()->isVisible());
    EXPECT_EQ(view.microphoneMenu()->text(), "Mic a");
    microphones.setSelectedDeviceID("gone");
    EXPECT_EQ(view.microphoneMenu()->text(), "Choose a microphone");
    choose(view.microphoneMenu(), "Mic a");
    EXPECT_EQ(microphones.selectedDeviceID(), "a");
}

TEST_F(InputOptionsViewTest, RequestsTurnInputsOnOnlyWhenAllowedAndOpenSettingsForKeysStillRefused)
{
    probes.answers[PermissionKind::microphone] = Status::notDetermined;
    probes.answers[PermissionKind::inputMonitoring] = Status::denied;
    permissions.refresh();
    ASSERT_EQ(view.microphoneToggle()->control(), GatedControl::requestingSwitch);
    ASSERT_EQ(view.keyboardToggle()->control(), GatedControl::requestingSwitch);

    // Refused at the prompt: stays off and offers the settings from then on.
    probes.answers[PermissionKind::microphone] = Status::denied;
    QTest::mouseClick(view.microphoneToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view.options().microphone);
    EXPECT_EQ(view.microphoneToggle()->control(), GatedControl::openSettingsLink);
    EXPECT_TRUE(openedSettings.empty());

    QTest::mouseClick(view.keyboardToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_FALSE(view.options().keyboardEvents);
    EXPECT_EQ(openedSettings, std::vector{PermissionKind::inputMonitoring});

    // Allowed once asked: on, and no settings.
    probes.answers[PermissionKind::inputMonitoring] = Status::granted;
    openedSettings.clear();
    RecordingInputOptions options = view.options();
    requestKeyboardActivity(permissions, options, [this](PermissionKind kind) { openedSettings.push_back(kind); });
    EXPECT_TRUE(options.keyboardEvents);
    EXPECT_TRUE(openedSettings.empty());
    probes.answers[PermissionKind::microphone] = Status::granted;
    requestMicrophone(permissions, options);
    EXPECT_TRUE(options.microphone);
}

TEST(InputOptionsView, OnADesktopThatShowsNoKeysTheKeyboardRowStaysOffWithTheReason)
{
    test::ScriptedProbes probes;
    PermissionProbes unavailable = probes.probes();
    const QString reason = QStringLiteral("Keys of other apps aren't shown here.");
    unavailable.inputMonitoring = [] { return false; };
    unavailable.reason = [reason](PermissionKind kind) { return kind == PermissionKind::inputMonitoring ? reason : QString(); };
    unavailable.unavailable = [](PermissionKind kind) { return kind == PermissionKind::inputMonitoring; };
    RecordingPermissions permissions(unavailable);
    permissions.refresh();
    MicrophoneDeviceListModel microphones([] { return MicrophoneDeviceList{}; });
    std::vector<PermissionKind> openedSettings;
    InputOptionsView view(permissions, microphones, [] { return std::vector<AudioApplication>{}; },
                          [&](PermissionKind kind) { openedSettings.push_back(kind); });
    RecordingInputOptions remembered;
    remembered.keyboardEvents = true; // remembered from a desktop that had it
    view.setOptions(remembered);

    PermissionGatedToggle* keys = view.keyboardToggle();
    EXPECT_TRUE(keys->isUnavailable());
    EXPECT_FALSE(keys->toggleSwitch()->isEnabled());
    EXPECT_FALSE(keys->toggleSwitch()->isChecked());
    EXPECT_FALSE(keys->openSettingsLink()->isVisibleTo(&view));
    ASSERT_NE(keys->captionLabel(), nullptr);
    EXPECT_EQ(keys->captionLabel()->text(), reason);
    QSignalSpy edited(&view, &InputOptionsView::optionsEdited);
    QTest::mouseClick(keys->toggleSwitch(), Qt::LeftButton);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_TRUE(openedSettings.empty());

    // Where the desktop can show keys again, the row is the plain caption and switch.
    keys->setUnavailable(std::nullopt);
    EXPECT_TRUE(keys->toggleSwitch()->isEnabled());
    EXPECT_EQ(keys->captionLabel()->text(), InputOptionsView::keyboardCaption);
}

TEST_F(InputOptionsViewTest, ADisabledPanelIgnoresClicksButStillListsMicrophonesWhenShown)
{
    view.setInputsDisabled(true);
    QSignalSpy edited(&view, &InputOptionsView::optionsEdited);
    QTest::mouseClick(view.systemAudioToggle()->toggleSwitch(), Qt::LeftButton);
    QTest::mouseClick(view.keyboardToggle()->toggleSwitch(), Qt::LeftButton);
    EXPECT_EQ(edited.count(), 0);
    EXPECT_FALSE(view.options().systemAudio);

    view.hide();
    microphoneList.devices = {mic("c")};
    view.show();
    EXPECT_EQ(microphones.devices(), std::vector{mic("c")});
}

} // namespace
} // namespace pal
