#include "appstate/WindowChrome.h"

#include "platform/capture/X11WindowHints.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace pal {

void configureAttachedWindow(QWidget* view, std::function<void(QWidget* window)> configure)
{
    if (!view)
        return;
    QPointer<QWidget> window = view->window();
    QTimer::singleShot(0, view, [window, configure = std::move(configure)] {
        if (window)
            configure(window);
    });
}

TitleBarDoubleClickAction titleBarDoubleClickActionFromSetting(const QString& value)
{
    auto text = value.trimmed();
    if (text.size() >= 2 && text.startsWith('\'') && text.endsWith('\''))
        text = text.mid(1, text.size() - 2);
    if (text == QStringLiteral("minimize"))
        return TitleBarDoubleClickAction::minimize;
    if (text == QStringLiteral("none"))
        return TitleBarDoubleClickAction::none;
    return TitleBarDoubleClickAction::toggleMaximize;
}

TitleBarDoubleClickAction desktopTitleBarDoubleClickAction()
{
    const auto gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return TitleBarDoubleClickAction::toggleMaximize;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.wm.preferences"),
                              QStringLiteral("action-double-click-titlebar")});
    if (!process.waitForFinished(1000) || process.exitCode() != 0)
        return TitleBarDoubleClickAction::toggleMaximize;
    return titleBarDoubleClickActionFromSetting(QString::fromUtf8(process.readAllStandardOutput()));
}

bool isInteractiveWidget(const QWidget* widget)
{
    for (; widget; widget = widget->parentWidget()) {
        if (widget->isWindow())
            return false;
        if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
            qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
            qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QMenuBar*>(widget))
            return true;
        if (auto* accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget*>(widget))) {
            switch (accessible->role()) {
            case QAccessible::Button:
            case QAccessible::ButtonMenu:
            case QAccessible::ButtonDropDown:
            case QAccessible::CheckBox:
            case QAccessible::RadioButton:
            case QAccessible::EditableText:
            case QAccessible::ComboBox:
            case QAccessible::Slider:
            case QAccessible::Link:
            case QAccessible::MenuItem:
            case QAccessible::MenuBar:
            case QAccessible::PageTab: return true;
            default: break;
            }
        }
    }
    return false;
}

void performTitleBarDoubleClick(QWidget* fallbackWindow, TitleBarDoubleClickAction action)
{
    QWidget* window = QApplication::activeWindow() ? QApplication::activeWindow() : fallbackWindow;
    if (!window)
        return;
    if (isInteractiveWidget(window->childAt(window->mapFromGlobal(QCursor::pos()))))
        return;
    switch (action) {
    case TitleBarDoubleClickAction::minimize: window->showMinimized(); break;
    case TitleBarDoubleClickAction::none: break;
    case TitleBarDoubleClickAction::toggleMaximize:
        window->isMaximized() ? window->showNormal() : window->showMaximized();
        break;
    }
}

double windowButtonTop(double containerHeight, double buttonHeight, double centerY)
{
    const double center = std::min(containerHeight - buttonHeight / 2, centerY);
    return center - buttonHeight / 2;
}

WindowTitleBar::WindowTitleBar(QWidget* root)
    : QObject(root)
    , m_root(root)
{
    root->installEventFilter(this);
}

bool WindowTitleBar::isDragPoint(const QPoint& rootPoint) const
{
    const auto inWindow = m_root->mapTo(m_root->window(), rootPoint);
    if (inWindow.y() < 0 || inWindow.y() >= titleBarStripHeight)
        return false;
    return !isInteractiveWidget(m_root->childAt(rootPoint));
}

bool WindowDragStart::follow(QWindow* window, QPoint global, Qt::MouseButtons buttons)
{
    if (!m_pressAt)
        return false;
    if (!(buttons & Qt::LeftButton)) {
        m_pressAt.reset();
        return false;
    }
    if ((global - *m_pressAt).manhattanLength() < startDistance)
        return false;
    m_pressAt.reset();
    return window && window->startSystemMove();
}

bool WindowTitleBar::eventFilter(QObject*, QEvent* event)
{
    const auto type = event->type();
    if (type == QEvent::MouseMove && m_drag.isPending()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        m_drag.follow(m_root->window()->windowHandle(), mouse->globalPosition().toPoint(), mouse->buttons());
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        m_drag.release();
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !isDragPoint(mouse->position().toPoint()))
        return false;
    if (type == QEvent::MouseButtonDblClick) {
        m_drag.release();
        performTitleBarDoubleClick(m_root->window());
        return true;
    }
    m_drag.press(mouse->globalPosition().toPoint());
    return true;
}

WindowButtons::WindowButtons(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    const int width = int(windowButtonsLeadingX + 2 * windowButtonSpacing + buttonSize + 8);
    setFixedSize(width, titleBarStripHeight);
    setAccessibleName(QStringLiteral("Window controls"));
}

QRect WindowButtons::buttonRect(int index) const
{
    const int top = int(std::lround(windowButtonTop(height(), buttonSize)));
    return {int(windowButtonsLeadingX + index * windowButtonSpacing), top, buttonSize, buttonSize};
}

int WindowButtons::buttonAt(const QPoint& point) const
{
    for (int i = 0; i < 3; ++i)
        if (buttonRect(i).adjusted(-2, -2, 2, 2).contains(point))
            return i;
    return -1;
}

void WindowButtons::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool active = window()->isActiveWindow();
    const QColor fills[] = {QColor(0xE5, 0x48, 0x4D), QColor(0xE8, 0xA7, 0x3B), QColor(0x3F, 0xB9, 0x6A)};
    for (int i = 0; i < 3; ++i) {
        const QRectF r = buttonRect(i);
        QColor fill = active || m_hovered >= 0 ? fills[i] : QColor(255, 255, 255, 48);
        painter.setPen(QPen(QColor(0, 0, 0, 60), 0.75));
        painter.setBrush(fill);
        painter.drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
        if (m_hovered < 0)
            continue;
        // Glyphs show while the pointer is over the group.
        painter.setPen(QPen(QColor(0, 0, 0, 150), 1.4, Qt::SolidLine, Qt::RoundCap));
        const QPointF c = r.center();
        const double d = 3.2;
        if (i == 0) {
            painter.drawLine(c + QPointF(-d, -d), c + QPointF(d, d));
            painter.drawLine(c + QPointF(-d, d), c + QPointF(d, -d));
        } else if (i == 1) {
            painter.drawLine(c + QPointF(-d, 0), c + QPointF(d, 0));
        } else {
            painter.drawLine(c + QPointF(-d, 0), c + QPointF(d, 0));
            painter.drawLine(c + QPointF(0, -d), c + QPointF(0, d));
        }
    }
}

void WindowButtons::mouseMoveEvent(QMouseEvent* event)
{
    const int hovered = rect().contains(event->position().toPoint()) && buttonAt(event->position().toPoint()) >= 0 ? 1 : -1;
    if (hovered != m_hovered) {
        m_hovered = hovered;
        update();
    }
}

void WindowButtons::leaveEvent(QEvent*)
{
    m_hovered = -1;
    update();
}

void WindowButtons::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget* w = window();
    switch (buttonAt(event->position().toPoint())) {
    case 0: w->close(); break;
    case 1: w->showMinimized(); break;
    case 2: w->isMaximized() ? w->showNormal() : w->showMaximized(); break;
    default: break;
    }
}

RoundedWindowShape::RoundedWindowShape(QWidget& window, std::function<std::optional<QPainterPath>()> outline)
    : QObject(&window), m_window(window), m_outline(std::move(outline))
{
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.installEventFilter(this);
}

void RoundedWindowShape::refresh()
{
    const std::optional<QPainterPath> outline = m_outline ? m_outline() : std::nullopt;
    // Only a real X display composites windows or takes a shape; offscreen pictures keep their alpha.
    const bool cut = outline && QGuiApplication::platformName() == QLatin1String("xcb") && !compositingManagerRunning();
    if (cut)
        m_window.setMask(QRegion(outline->toFillPolygon().toPolygon()));
    else if (m_cut || !m_window.mask().isEmpty())
        m_window.clearMask();
    m_cut = cut;
}

bool RoundedWindowShape::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_window && (event->type() == QEvent::Show || event->type() == QEvent::Resize)) {
        refresh();
        // And again once the window's content is laid out for its new size.
        QMetaObject::invokeMethod(this, &RoundedWindowShape::refresh, Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace pal
