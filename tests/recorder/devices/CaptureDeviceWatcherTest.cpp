#include "recorder/screen/CaptureDeviceWatcher.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/RecentProjectsModel.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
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

TEST(RecorderScreenModels, ThisComputersModelsListAPluggedMicrophoneWhenTheScreenAppears)
{
    PluggedMicrophone microphone;
    ASSERT_TRUE(microphone.plugged());
    QTemporaryDir dir;
    SettingsStore defaults(std::filesystem::path(dir.path().toStdString()) / "settings.json");
    NotificationCenter center;
    RecentProjectsModel recent{RecentProjectStore(defaults, center)};
    AppState appState(recent, false);
    AppSettingsStore settings(defaults, std::filesystem::path(dir.path().toStdString()) / "Recordings");
    test::FakeRecordingSession session;
    RecorderScreenModels models(defaults, 1.0);
    auto screen = models.makeScreenModel(appState, session, settings, center, {});
    screen->prepareOnAppear();
    EXPECT_EQ(models.permissions.microphone(), PermissionStatus::granted);
    const auto& listed = models.microphones.devices();
    EXPECT_TRUE(std::ranges::any_of(listed, [](const MicrophoneDevice& d) { return d.id == "plugged_test_mic"; }));
    EXPECT_TRUE(std::ranges::none_of(listed, [](const MicrophoneDevice& d) { return d.id.ends_with(".monitor"); }));
    EXPECT_EQ(screen->effectiveInputOptions().microphoneDeviceID, models.microphones.selectedDeviceID());
}

} // namespace
} // namespace pal
