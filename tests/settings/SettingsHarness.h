#pragma once
// Every store and service the settings screen shows, over a settings file and an autostart folder
// in a temporary folder, and the settings screen made from them.

#include "app/state/AppSettingsStore.h"
#include "app/state/AppState.h"
#include "app/state/DesktopIntegration.h"
#include "app/state/GlobalHotKeyManager.h"
#include "app/state/PreviewPerformanceSettings.h"
#include "app/state/RecentProjectsModel.h"
#include "app/state/ShortcutSettings.h"
#include "platform/system/NotificationCenter.h"
#include "platform/system/SettingsStore.h"
#include "settings/ExportSettingsChoices.h"
#include "settings/SettingsView.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

namespace pal::test {

// The export page's choices held in memory, as the export settings store keeps them: one frame
// rate per format.
class MemoryExportChoices : public ExportSettingsChoices {
public:
    QString format() const override { return m_format; }
    void setFormat(const QString& format) override { m_format = format, emit changed(); }
    QString resolution() const override { return m_resolution; }
    void setResolution(const QString& resolution) override { m_resolution = resolution, emit changed(); }
    std::int64_t frameRate() const override { return m_format == QStringLiteral("gif") ? m_gifRate : m_mp4Rate; }
    void setFrameRate(std::int64_t rate) override
    {
        (m_format == QStringLiteral("gif") ? m_gifRate : m_mp4Rate) = rate;
        emit changed();
    }
    QString quality() const override { return m_quality; }
    void setQuality(const QString& quality) override { m_quality = quality, emit changed(); }

private:
    QString m_format = QStringLiteral("mp4");
    QString m_resolution = QStringLiteral("hd1080");
    std::int64_t m_mp4Rate = 60;
    std::int64_t m_gifRate = 15;
    QString m_quality = QStringLiteral("balanced");
};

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
    MemoryExportChoices exportChoices;

private:
    std::unique_ptr<GlobalHotKeyManager> m_hotKeys;
};

} // namespace pal::test
