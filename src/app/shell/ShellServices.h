#pragma once
// The application's long-lived objects, made once at start-up in the order the screens rely on: the
// settings, the navigation state, the shortcut store, the global hot keys, the login item, the update
// checker and the one recording coordinator. The preview and export settings stores are made when a
// screen first asks for them. Main thread only.
#include "appstate/AppSettingsStore.h"
#include "appstate/AppState.h"
#include "appstate/DesktopIntegration.h"
#include "appstate/GlobalHotKeyManager.h"
#include "appstate/RecentProjectsModel.h"
#include "appstate/ShortcutSettings.h"
#include "platform/system/SettingsStore.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace pal {

class CoordinatorSessionControl;
class ExportSettingsStore;
class ExportSettingsStoreChoices;
class NotificationCenter;
class PreviewPerformanceSettingsStore;
class RecordingCoordinator;

class ShellServices {
public:
    // settingsFile: the user-defaults file; the recordings folder defaults to the Videos folder's.
    // coordinator: made by the caller over the services' stores (tests pass synthetic engines).
    using CoordinatorFactory = std::function<std::unique_ptr<RecordingCoordinator>()>;
    ShellServices(const std::filesystem::path& settingsFile, NotificationCenter& notifications,
                  const CoordinatorFactory& makeCoordinator);
    ~ShellServices();

    // The coordinator of the running program: this desktop's engines, the Videos folder, a countdown
    // of 3 s and the disk watch every 2 s against 250 MiB.
    static std::unique_ptr<RecordingCoordinator> makeDefaultCoordinator();

    NotificationCenter& notifications;
    SettingsStore defaults;
    AppSettingsStore appSettings;
    RecentProjectsModel recentProjects;
    AppState appState;
    ShortcutSettingsStore shortcuts;
    GlobalHotKeyManager hotKeys;
    LaunchAtLoginController launchAtLogin;
    std::unique_ptr<UpdateChecking> updates;
    std::unique_ptr<RecordingCoordinator> coordinator;
    std::unique_ptr<CoordinatorSessionControl> session;

    PreviewPerformanceSettingsStore& previewPerformance();
    ExportSettingsStore& exportSettings();
    ExportSettingsStoreChoices& exportChoices();

private:
    std::unique_ptr<PreviewPerformanceSettingsStore> m_previewPerformance;
    std::unique_ptr<ExportSettingsStore> m_exportSettings;
    std::unique_ptr<ExportSettingsStoreChoices> m_exportChoices;
};

} // namespace pal
