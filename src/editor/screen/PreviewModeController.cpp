#include "editor/screen/PreviewModeController.h"

#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindowStateChangeEvent>

namespace pal {

PreviewModeController::PreviewModeController(QObject* parent)
    : QObject(parent)
{
}

PreviewModeController::~PreviewModeController()
{
    stopWatching();
}

void PreviewModeController::enter(QWidget* window)
{
    if (m_isActive)
        return;
    m_isActive = true;
    emit isActiveChanged(true);
    if (!window)
        return;
    stopWatching();
    m_window = window;
    window->installEventFilter(this);
    if (!(window->windowState() & Qt::WindowFullScreen)) {
        window->setWindowState(window->windowState() | Qt::WindowFullScreen);
        m_didEnterFullScreen = true;
    }
}

void PreviewModeController::exit()
{
    if (!m_isActive)
        return;
    m_isActive = false;
    emit isActiveChanged(false);
    QPointer<QWidget> window = m_window;
    const bool owed = m_didEnterFullScreen;
    m_didEnterFullScreen = false;
    stopWatching();
    // Only the full screen this mode put on comes off; a window the user made full screen stays so.
    if (owed && window && (window->windowState() & Qt::WindowFullScreen))
        window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
}

void PreviewModeController::stopWatching()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_window.clear();
}

void PreviewModeController::exitSoon()
{
    // Leaves once the window's own handling of the event is over.
    QMetaObject::invokeMethod(
        this, [this] { exit(); }, Qt::QueuedConnection);
}

bool PreviewModeController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || !m_isActive)
        return false;
    if (event->type() == QEvent::Close) {
        exitSoon();
    } else if (event->type() == QEvent::WindowStateChange) {
        const auto& change = static_cast<QWindowStateChangeEvent&>(*event);
        const bool was = change.oldState() & Qt::WindowFullScreen;
        const bool is = m_window->windowState() & Qt::WindowFullScreen;
        if (was && !is)
            exitSoon();
    }
    return false;
}

} // namespace pal
