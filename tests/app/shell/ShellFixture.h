#pragma once
// The application as a user meets it, in this process: a home folder of its own, the real services
// and recording coordinator, the main window and its later windows on the test's X display.
#include "app/shell/ApplicationShell.h"
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "appstate/AppSettingsStore.h"
#include "export/ui/QuickExportView.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/screen/RecorderScreenModels.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "recording/RecordingLifecycleState.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>

namespace pal::test {

namespace fs = std::filesystem;

// The recovery manifest of an interrupted recording of a display.
inline const char* manifest = R"({"createdAt":"2026-03-07T14:05:09Z","frameRate":30,"captureSource":{"type":"display"},)"
                       R"("requestedSystemAudio":false,"requestedMicrophone":false,"requestedCamera":false,)"
                       R"("embeddedScreenAudioEnabled":false})";

class Shell : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        m_saved = {qgetenv("HOME"), qgetenv("XDG_CONFIG_HOME"), qgetenv("XDG_DATA_HOME")};
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (m_home.path() + "/.config").toUtf8());
        qputenv("XDG_DATA_HOME", (m_home.path() + "/.local/share").toUtf8());
    }
    void TearDown() override
    {
        shell.reset();
        services.reset();
        qputenv("HOME", m_saved[0]);
        qputenv("XDG_CONFIG_HOME", m_saved[1]);
        qputenv("XDG_DATA_HOME", m_saved[2]);
    }

    fs::path home() const { return m_home.path().toStdString(); }
    fs::path recordings() const { return home() / "Videos" / "Pallastrome"; }
    fs::path settingsFile() const { return home() / "settings.json"; }

    // The full recorder unless the compact bar, the default of a new home, is asked for.
    void launch(ShellServices::CoordinatorFactory coordinator = &ShellServices::makeDefaultCoordinator, bool compact = false)
    {
        {
            SettingsStore defaults(settingsFile());
            AppSettingsStore settings(defaults, recordings());
            ASSERT_TRUE(settings.setUsesCompactRecorderByDefault(compact).has_value());
        }
        services = std::make_unique<ShellServices>(settingsFile(), NotificationCenter::shared(), coordinator);
        ApplicationShell::Options options;
        options.isTrayAvailable = [] { return false; };
        options.quit = [this] { ++quits; };
        options.recordingsShowOwnWindows = [this] { return recordingsShowOwnWindows; };
        // The panel's save dialog answers with a file in the home folder.
        options.makeQuickExportPanel = [this](ShellServices& s) -> QWidget* {
            QuickExportServices panel;
            panel.flow.chooseSaveDestination = [this](const SaveDestinationRequest&, auto answer) {
                answer(home() / "Exported.mp4");
            };
            return new QuickExportView(s.appState, s.exportSettings(), panel);
        };
        shell = std::make_unique<ApplicationShell>(*services, options);
        shell->start();
    }

    // The recorder has listed the displays and picked one to record.
    bool recorderReady()
    {
        auto* models = shell->mainWindow().recorderModels();
        return models && models->sources.selection().has_value();
    }

    void setCountdown(int seconds) { ASSERT_TRUE(services->appSettings.setCountdownSeconds(seconds).has_value()); }

    const RecordingLifecycleState& state() const { return services->session->state(); }

    std::unique_ptr<ShellServices> services;
    std::unique_ptr<ApplicationShell> shell;
    int quits = 0;
    bool recordingsShowOwnWindows = false; // as on X11, where our windows are left out of recordings

private:
    QTemporaryDir m_home;
    std::array<QByteArray, 3> m_saved;
};

} // namespace pal::test
