#pragma once
// Small services of the application shell: launching at login, whether the main window shows in the
// taskbar, update checking, and bringing the main window back. Main thread only.

#include "platform/system/Autostart.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace pal {

// Keeps the settings switch in step with the autostart entry, which is the truth.
class LaunchAtLoginController : public QObject {
    Q_OBJECT
public:
    static QString failureMessage() { return QStringLiteral("Pallastrome couldn't update the Launch at Login setting."); }

    explicit LaunchAtLoginController(AutostartEntry entry = AutostartEntry::standard(), QObject* parent = nullptr);

    bool isEnabled() const { return m_isEnabled; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void refresh();
    void setEnabled(bool enabled);

signals:
    void changed();

private:
    AutostartEntry m_entry;
    bool m_isEnabled = false;
    std::optional<QString> m_errorMessage;
};

// Whether the main window has a taskbar entry. Linux has no Dock: "accessory" means the window skips
// the taskbar, which is offered only when a system tray shows our icon instead.
struct DockIconConditions {
    bool hidesDockIconWhenIdle = false;
    bool isRecordingInFlight = false;
    bool hasOpenProject = false;
    bool hasQuickExportSession = false;
    bool operator==(const DockIconConditions&) const = default;
};

enum class ActivationPolicy { regular, accessory };

class DockIconPolicy {
public:
    static ActivationPolicy wanted(const DockIconConditions& conditions);
    // Sets the window's skip-taskbar state when it changes; without a tray the entry always stays.
    // Returns the policy now in force.
    static ActivationPolicy apply(const DockIconConditions& conditions, QWidget* mainWindow, bool trayAvailable,
                                  std::optional<ActivationPolicy> current);
};

// Updates come through the system's package manager: no command to check for them is offered.
class UpdateChecking {
public:
    virtual ~UpdateChecking() = default;
    virtual bool presentsUpdateCommand() const = 0;
    virtual void checkForUpdates() = 0;
};

class NoopUpdateChecker final : public UpdateChecking {
public:
    bool presentsUpdateCommand() const override { return false; }
    void checkForUpdates() override {}
};

std::unique_ptr<UpdateChecking> makeUpdateChecker();

// The shell installs what brings its main window back; menu actions call reopenMainWindow().
void setMainWindowReopener(std::function<void()> reopen);
void reopenMainWindow();

// The shell installs what opens the application's menu below a widget; the navigation rail asks for
// it when its mark is pressed. False when none is installed.
void setApplicationMenuOpener(std::function<void(const QWidget* below)> open);
bool openApplicationMenu(const QWidget* below);

} // namespace pal
