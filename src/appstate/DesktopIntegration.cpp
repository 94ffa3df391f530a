#include "appstate/DesktopIntegration.h"

#include "platform/capture/X11WindowHints.h"
#include "platform/log/AppLog.h"

#include <QWidget>

namespace pal {

LaunchAtLoginController::LaunchAtLoginController(AutostartEntry entry, QObject* parent)
    : QObject(parent)
    , m_entry(std::move(entry))
{
    refresh();
}

void LaunchAtLoginController::refresh()
{
    m_isEnabled = isAutostartEnabled(m_entry);
    emit changed();
}

void LaunchAtLoginController::setEnabled(bool enabled)
{
    if (const auto done = setAutostartEnabled(m_entry, enabled); done) {
        m_errorMessage.reset();
    } else {
        AppLog::error(LogCategory::app, "Could not update launch at login: %{public}s", {done.error().message()});
        m_errorMessage = failureMessage();
    }
    refresh();
}

ActivationPolicy DockIconPolicy::wanted(const DockIconConditions& c)
{
    if (c.isRecordingInFlight)
        return ActivationPolicy::accessory;
    if (!c.hidesDockIconWhenIdle || c.hasOpenProject || c.hasQuickExportSession)
        return ActivationPolicy::regular;
    return ActivationPolicy::accessory;
}

ActivationPolicy DockIconPolicy::apply(const DockIconConditions& conditions, QWidget* mainWindow, bool trayAvailable,
                                       std::optional<ActivationPolicy> current)
{
    const auto policy = trayAvailable ? wanted(conditions) : ActivationPolicy::regular;
    if (current == policy)
        return policy;
    if (mainWindow && mainWindow->testAttribute(Qt::WA_WState_Created))
        setX11WindowStates(std::uint32_t(mainWindow->winId()), {policy == ActivationPolicy::accessory, false, false, false});
    return policy;
}

std::unique_ptr<UpdateChecking> makeUpdateChecker()
{
    return std::make_unique<NoopUpdateChecker>();
}

namespace {

std::function<void()>& reopener()
{
    static std::function<void()> instance;
    return instance;
}

std::function<void(const QWidget*)>& menuOpener()
{
    static std::function<void(const QWidget*)> instance;
    return instance;
}

} // namespace

void setMainWindowReopener(std::function<void()> reopen)
{
    reopener() = std::move(reopen);
}

void reopenMainWindow()
{
    if (reopener())
        reopener()();
    else
        AppLog::error(LogCategory::app, "Could not reopen the main window: %{public}s", {"no main window to reopen"});
}

void setApplicationMenuOpener(std::function<void(const QWidget* below)> open)
{
    menuOpener() = std::move(open);
}

bool openApplicationMenu(const QWidget* below)
{
    if (!menuOpener())
        return false;
    menuOpener()(below);
    return true;
}

} // namespace pal
