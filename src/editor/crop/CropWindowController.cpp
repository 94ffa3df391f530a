#include "editor/crop/CropWindowController.h"

#include "editor/crop/CropEditorView.h"
#include "editor/crop/CropGeometry.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace pal {

namespace {

QRectF availableArea(const QWidget& parent)
{
    if (const QScreen* screen = parent.screen())
        return screen->availableGeometry();
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        return primary->availableGeometry();
    return parent.frameGeometry();
}

} // namespace

CropWindow::CropWindow(CropWindowController& controller, std::shared_ptr<CompositionPlayer> player,
                       CropDraftSession& session, ShortcutSettingsStore* shortcuts)
    : m_controller(&controller)
{
    setObjectName(QStringLiteral("cropWindow"));
    setWindowTitle(QStringLiteral("Crop Recording"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgbF(0.055f, 0.055f, 0.075f));
    setPalette(colours);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QPointer<CropWindowController> owner(&controller);
    QPointer<CropDraftSession> draft(&session);
    m_editor = new CropEditorView(
        std::move(player), session, shortcuts,
        [owner, draft] {
            if (owner && draft)
                owner->finish(draft->makeCommit());
        },
        [owner] {
            if (owner)
                owner->finish(std::nullopt);
        },
        this);
    layout->addWidget(m_editor);
}

CropWindow::~CropWindow()
{
    if (m_controller && m_controller->m_cropWindow == this)
        m_controller->windowDestroyed();
}

void CropWindow::place()
{
    if (m_placed || !m_controller)
        return;
    m_placed = true;
    m_controller->windowShown(*this);
}

void CropWindow::setVisible(bool visible)
{
    // Placed before it is first mapped, so the window manager takes the frame as it is asked for.
    if (visible)
        place();
    QWidget::setVisible(visible);
}

void CropWindow::closeEvent(QCloseEvent* event)
{
    if (m_controller && m_controller->m_cropWindow == this && !m_controller->m_isFinishing) {
        // The close button cancels, a turn later, through the one ending path.
        event->ignore();
        m_controller->closeRequested();
        return;
    }
    QWidget::closeEvent(event);
}

CropWindowController::CropWindowController(QObject* parent) : QObject(parent) {}

CropWindowController::~CropWindowController()
{
    if (m_cropWindow)
        finish(std::nullopt);
}

CropWindow* CropWindowController::prepare(std::shared_ptr<CompositionPlayer> player, CropDraftSession& session,
                                          ShortcutSettingsStore* shortcuts, CommitHandler onCommit,
                                          DismissHandler onDismiss)
{
    if (m_cropWindow)
        return m_cropWindow;
    m_onCommit = std::move(onCommit);
    m_onDismiss = std::move(onDismiss);
    m_cropWindow = new CropWindow(*this, std::move(player), session, shortcuts);
    return m_cropWindow;
}

void CropWindowController::present(QWidget* parentWindow, std::shared_ptr<CompositionPlayer> player,
                                   CropDraftSession& session, ShortcutSettingsStore* shortcuts,
                                   CommitHandler onCommit, DismissHandler onDismiss)
{
    if (!m_cropWindow) {
        CropWindow* window = prepare(std::move(player), session, shortcuts, std::move(onCommit), std::move(onDismiss));
        window->setParent(parentWindow ? parentWindow->window() : nullptr, window->windowFlags());
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->place();
    }
    m_cropWindow->show();
    m_cropWindow->raise();
    m_cropWindow->activateWindow();
}

void CropWindowController::windowShown(CropWindow& window)
{
    QWidget* parent = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    m_parentWindow = parent;
    if (parent) {
        // Both rectangles are content rectangles: window managers draw frames of their own sizes.
        const CropWindowPlacement placement = cropWindowPlacement(availableArea(*parent), parent->geometry());
        window.setMinimumSize(placement.minimumSize.toSize());
        window.setGeometry(placement.frame.toRect());
        parent->installEventFilter(this);
        m_watchesParent = true;
    }
    setPresented(true);
}

void CropWindowController::closeRequested()
{
    QTimer::singleShot(0, this, [this] { finish(std::nullopt); });
}

bool CropWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_parentWindow && event->type() == QEvent::Close) {
        // The parent may still refuse to close; only a parent that went away ends the crop.
        QPointer<QWidget> parent = m_parentWindow;
        QTimer::singleShot(0, this, [this, parent] {
            if (!parent || !parent->isVisible())
                finish(std::nullopt);
        });
    }
    return false;
}

void CropWindowController::setPresented(bool presented)
{
    if (m_isPresented == presented)
        return;
    m_isPresented = presented;
    emit presentedChanged(presented);
}

void CropWindowController::finish(std::optional<CropCommit> commit)
{
    if (m_isFinishing || !m_cropWindow)
        return;
    m_isFinishing = true;
    CommitHandler onCommit = std::move(m_onCommit);
    DismissHandler onDismiss = std::move(m_onDismiss);
    QPointer<QWidget> parent = m_parentWindow;
    if (m_watchesParent && parent)
        parent->removeEventFilter(this);
    m_watchesParent = false;
    QPointer<CropWindow> window = m_cropWindow;
    window->hide();
    const bool deletesItself = window->testAttribute(Qt::WA_DeleteOnClose);
    window->close();
    if (window && !deletesItself)
        window->deleteLater();
    m_cropWindow = nullptr;
    m_parentWindow = nullptr;
    m_onCommit = nullptr;
    m_onDismiss = nullptr;
    m_isFinishing = false;
    setPresented(false);
    if (commit && onCommit)
        onCommit(*commit);
    if (onDismiss)
        onDismiss();
    if (parent) {
        parent->raise();
        parent->activateWindow();
    }
}

void CropWindowController::windowDestroyed()
{
    // The window went without an ending (its owner deleted it): report the cancel, touching nothing
    // of the window.
    if (m_isFinishing)
        return;
    m_isFinishing = true;
    DismissHandler onDismiss = std::move(m_onDismiss);
    if (m_watchesParent && m_parentWindow)
        m_parentWindow->removeEventFilter(this);
    m_watchesParent = false;
    m_cropWindow = nullptr;
    m_parentWindow = nullptr;
    m_onCommit = nullptr;
    m_onDismiss = nullptr;
    m_isFinishing = false;
    setPresented(false);
    if (onDismiss)
        onDismiss();
}

} // namespace pal
