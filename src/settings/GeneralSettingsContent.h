#pragma once
// The general settings page: launching at login, leaving the taskbar for the system tray, and the
// folder new recordings go to. Every control shows and writes its store; nothing is kept here.

#include "settings/SettingsPage.h"

#include <filesystem>
#include <functional>
#include <optional>

class QAbstractButton;

namespace pal {

class AppSettingsStore;
class ElidedLabel;
class LaunchAtLoginController;
class PanelSection;
class SettingToggle;

// Asks the user for a folder, starting at `current`; none when the user cancels.
using FolderChooser =
    std::function<std::optional<std::filesystem::path>(QWidget* parent, const std::filesystem::path& current)>;

// The desktop's folder dialog.
std::optional<std::filesystem::path> chooseFolderWithDialog(QWidget* parent, const std::filesystem::path& current);

// The path as a person reads it: the home folder written as "~".
QString displayedFolderPath(const std::filesystem::path& folder);

class GeneralSettingsContent : public SettingsPage {
    Q_OBJECT
public:
    GeneralSettingsContent(AppSettingsStore& settings, LaunchAtLoginController& launchAtLogin,
                           std::function<bool()> isTrayAvailable, FolderChooser chooseFolder, QWidget* parent = nullptr);

    SettingToggle* launchAtLoginToggle() const { return m_launchAtLogin; }
    const MessageLabel* launchAtLoginMessage() const { return m_launchAtLoginMessage; }
    // Hidden while no system tray could take the program's place.
    PanelSection* taskbarSection() const { return m_taskbarSection; }
    bool offersTaskbar() const { return m_isTrayAvailable && m_isTrayAvailable(); }
    SettingToggle* hideFromTaskbarToggle() const { return m_hideFromTaskbar; }
    ElidedLabel* folderLabel() const { return m_folderLabel; }
    QAbstractButton* chooseFolderButton() const { return m_chooseFolder; }
    const MessageLabel* folderMessage() const { return m_folderMessage; }

    // Asks for a folder and hands it to the settings store, which takes or refuses it.
    void chooseRecordingsFolder();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showLaunchAtLogin();
    void showSettings();

    AppSettingsStore& m_settings;
    LaunchAtLoginController& m_launchAtLoginController;
    std::function<bool()> m_isTrayAvailable;
    FolderChooser m_chooseFolderWith;
    SettingToggle* m_launchAtLogin;
    MessageLabel* m_launchAtLoginMessage;
    PanelSection* m_taskbarSection;
    SettingToggle* m_hideFromTaskbar;
    ElidedLabel* m_folderLabel;
    QAbstractButton* m_chooseFolder;
    MessageLabel* m_folderMessage;
};

} // namespace pal
