#pragma once
// Every store and service the settings screen shows, over a settings file and an autostart folder
// in a temporary folder, and the settings screen made from them.

#include "appstate/AppSettingsStore.h"
#include "appstate/AppState.h"
#include "appstate/DesktopIntegration.h"
#include "appstate/GlobalHotKeyManager.h"
#include "appstate/PreviewPerformanceSettings.h"
#include "appstate/RecentProjectsModel.h"
#include "appstate/ShortcutSettings.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"
#include "export/ExportSettingsStore.h"
#include "settings/ExportSettingsStoreChoices.h"
#include "settings/SettingsView.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

namespace pal::test {

class SettingsHarness {
public:
    SettingsHarness()
        : m_defaults(std::make_unique<SettingsStore>(settingsFile()))
        , recentProjects(RecentProjectStore(*m_defaults, notifications))
        , appState(recentProjects, false)
        , appSettings(*m_defaults, defaultFolder())
        , preview(*m_defaults)
        , shortcuts(*m_defaults)
        , launchAtLogin(AutostartEntry{root() / "autostart", "app.pallastrome.desktop", "/usr/bin/pallastrome"})
        , exportStore(*m_defaults)
        , exportChoices(exportStore)
    {
    }

    std::filesystem::path root() const { return std::filesystem::path(m_dir.path().toStdString()); }
    std::filesystem::path settingsFile() const { return root() / "config" / "settings.json"; }
    std::filesystem::path defaultFolder() const { return root() / "Videos" / "Pallastrome"; }
    SettingsStore& defaults() { return *m_defaults; }
    // What another run of the program would read from the settings file.
    std::unique_ptr<SettingsStore> reread() const { return std::make_unique<SettingsStore>(settingsFile()); }

    // Made on first use: it connects to the X server.
    GlobalHotKeyManager& hotKeys()
    {
        if (!m_hotKeys)
            m_hotKeys = std::make_unique<GlobalHotKeyManager>();
        return *m_hotKeys;
    }

    SettingsServices services(bool withHotKeys = false)
    {
        return SettingsServices{
            .appState = appState,
            .appSettings = appSettings,
            .previewPerformance = preview,
            .shortcuts = shortcuts,
            .launchAtLogin = launchAtLogin,
            .hotKeys = withHotKeys ? &hotKeys() : nullptr,
            .exportChoices = &exportChoices,
            .isTrayAvailable = [this] { return trayAvailable; },
            .chooseFolder = [this](QWidget*, const std::filesystem::path&) { return nextChosenFolder; },
        };
    }

    // The screen at the main window's usual size, shown in the active window: what the main window
    // shows when its screen becomes settings (with `category` requested first, if any).
    std::unique_ptr<SettingsView> openView(std::optional<SettingsCategory> category = std::nullopt,
                                           bool withHotKeys = false, QSize size = QSize(1184, 800))
    {
        if (category)
            appState.setPendingSettingsCategory(*category);
        auto view = std::make_unique<SettingsView>(services(withHotKeys));
        view->resize(size);
        view->show();
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            qWarning("the settings screen did not become the active window");
        return view;
    }

    bool trayAvailable = true;
    // What the folder dialog answers; none is a cancelled dialog.
    std::optional<std::filesystem::path> nextChosenFolder;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_defaults;

public:
    NotificationCenter notifications;
    RecentProjectsModel recentProjects;
    AppState appState;
    AppSettingsStore appSettings;
    PreviewPerformanceSettingsStore preview;
    ShortcutSettingsStore shortcuts;
    LaunchAtLoginController launchAtLogin;
    ExportSettingsStore exportStore;
    ExportSettingsStoreChoices exportChoices;

private:
    std::unique_ptr<GlobalHotKeyManager> m_hotKeys;
};

} // namespace pal::test
