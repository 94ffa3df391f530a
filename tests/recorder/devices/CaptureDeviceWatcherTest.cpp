#include "recorder/screen/CaptureDeviceWatcher.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/RecentProjectsModel.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/layout/CompactInputToggles.h"
#include "recorder/screen/RecorderScreenModels.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pal {
namespace {

// Loads a recording source on the test session's server, as plugging in a microphone would, and
// unloads it again when it goes.
class PluggedMicrophone {
public:
    PluggedMicrophone()
    {
        QProcess load;
        load.start(QStringLiteral("pactl"), {QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                             QStringLiteral("source_name=plugged_test_mic")});
        load.waitForFinished();
        m_module = QString::fromUtf8(load.readAllStandardOutput()).trimmed();
    }
    ~PluggedMicrophone() { unplug(); }
    void unplug()
    {
        if (!m_module.isEmpty())
            QProcess::execute(QStringLiteral("pactl"), {QStringLiteral("unload-module"), m_module});
        m_module.clear();
    }
    bool plugged() const { return !m_module.isEmpty(); }

private:
    QString m_module;
};

TEST(CaptureDeviceWatcher, AMicrophonePluggedInOrOutIsOneChange)
{
    QTemporaryDir devices;
    CaptureDeviceWatcher watcher(devices.path());
    QSignalSpy changed(&watcher, &CaptureDeviceWatcher::devicesChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return watcher.isWatchingSoundServer(); }, 5000));

    PluggedMicrophone microphone;
    ASSERT_TRUE(microphone.plugged());
    EXPECT_TRUE(changed.wait(5000));
    QTest::qWait(400);
    EXPECT_EQ(changed.count(), 1);

    microphone.unplug();
    EXPECT_TRUE(changed.wait(5000));
}

TEST(CaptureDeviceWatcher, VideoNodesComingAndGoingInTheDeviceFolderAreOneChangePerBurst)
{
    QTemporaryDir devices;
    CaptureDeviceWatcher watcher(devices.path());
    QSignalSpy changed(&watcher, &CaptureDeviceWatcher::devicesChanged);
    for (const char* node : {"/video0", "/video1", "/media0"}) {
        QFile file(devices.path() + node);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_TRUE(changed.wait(3000));
    QTest::qWait(400);
    EXPECT_EQ(changed.count(), 1);

    QFile::remove(devices.path() + "/video1");
    EXPECT_TRUE(changed.wait(3000));
}

// One recorder screen made for this computer, as the application makes it.
struct ThisComputersScreen {
    QTemporaryDir dir;
    SettingsStore defaults{std::filesystem::path(dir.path().toStdString()) / "settings.json"};
    NotificationCenter center;
    RecentProjectsModel recent{RecentProjectStore(defaults, center)};
    AppState appState{recent, false};
    AppSettingsStore settings{defaults, std::filesystem::path(dir.path().toStdString()) / "Recordings"};
    test::FakeRecordingSession session;
    RecorderScreenModels models{defaults, 1.0};
    std::unique_ptr<RecorderScreenModel> screen = models.makeScreenModel(appState, session, settings, center, {});
};

bool listsPluggedMicrophone(const MicrophoneDeviceListModel& microphones)
{
    return std::ranges::any_of(microphones.devices(),
                               [](const MicrophoneDevice& d) { return d.id == "plugged_test_mic"; });
}

TEST(RecorderScreenModels, ThisComputersModelsListAPluggedMicrophoneWhenTheScreenAppears)
{
    PluggedMicrophone microphone;
    ASSERT_TRUE(microphone.plugged());
    ThisComputersScreen open;
    open.screen->prepareOnAppear();
    EXPECT_EQ(open.models.permissions.microphone(), PermissionStatus::granted);
    EXPECT_TRUE(listsPluggedMicrophone(open.models.microphones));
    EXPECT_TRUE(std::ranges::none_of(open.models.microphones.devices(),
                                     [](const MicrophoneDevice& d) { return d.id.ends_with(".monitor"); }));
    EXPECT_EQ(open.screen->effectiveInputOptions().microphoneDeviceID, open.models.microphones.selectedDeviceID());
}

// On this desktop a microphone may be used once one is there: plugging one in while the recorder is
// open lets the microphone toggle switch on, and pulling it out makes the toggle say why not.
TEST(RecorderScreenModels, AMicrophonePluggedInOrOutWhileTheScreenIsOpenChangesWhetherItCanBeUsed)
{
    ThisComputersScreen open;
    open.screen->prepareOnAppear();
    ASSERT_EQ(open.models.permissions.microphone(), PermissionStatus::denied)
        << "the test session's sound server has a microphone already";
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.models.deviceWatcher.isWatchingSoundServer(); }, 5000));
    const auto pressMicrophone = [&] {
        CompactInputChoices choices{open.screen->inputOptions(), false};
        const auto outcome = pressCompactInput(CompactInput::microphone, choices, open.models.permissions,
                                               open.models.cameras, [](PermissionKind) { return false; });
        open.screen->setInputOptions(choices.options);
        return outcome;
    };

    const auto microphoneIs = [&](bool listed, PermissionStatus status) {
        return QTest::qWaitFor(
            [&] {
                return listsPluggedMicrophone(open.models.microphones) == listed &&
                       open.models.permissions.microphone() == status;
            },
            15000);
    };
    const auto state = [&] {
        return std::string(listsPluggedMicrophone(open.models.microphones) ? "listed, " : "not listed, ") +
               (open.models.permissions.microphone() == PermissionStatus::granted ? "allowed" : "not allowed");
    };

    PluggedMicrophone microphone;
    ASSERT_TRUE(microphone.plugged());
    EXPECT_TRUE(microphoneIs(true, PermissionStatus::granted)) << state();
    EXPECT_EQ(pressMicrophone(), CompactToggleOutcome::toggled);
    EXPECT_TRUE(open.screen->inputOptions().microphone);

    microphone.unplug();
    EXPECT_TRUE(microphoneIs(false, PermissionStatus::denied)) << state();
    open.screen->setInputOptions({});
    EXPECT_EQ(pressMicrophone(), CompactToggleOutcome::needsExplanation);
    EXPECT_FALSE(open.screen->inputOptions().microphone);
    const QString refusal = compactInputRefusal(CompactInput::microphone, open.models.permissions);
    EXPECT_TRUE(refusal.contains("No microphone is connected")) << refusal.toStdString();
}

} // namespace
} // namespace pal
