#include "ui/controls/KeyboardOperable.h"

#include "ui/controls/ControlStates.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QVariant>

namespace pal {
namespace {

class ClaimsEnter : public QObject {
public:
    explicit ClaimsEnter(QWidget& control)
        : QObject(&control)
    {
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        return watched == parent() && takeEnterBeforeShortcuts(*static_cast<QWidget*>(watched), *event);
    }
};

class ClaimsArrows : public QObject {
public:
    ClaimsArrows(QWidget& control, bool shifted)
        : QObject(&control)
        , shifted_(shifted)
    {
        control.installEventFilter(this);
    }

    static bool claims(const QKeyEvent& key, bool shifted)
    {
        const bool arrow = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up
                           || key.key() == Qt::Key_Down;
        const Qt::KeyboardModifiers ignored = shifted ? Qt::KeypadModifier | Qt::ShiftModifier : Qt::KeypadModifier;
        return arrow && (key.modifiers() & ~ignored) == Qt::NoModifier;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::ShortcutOverride
            || !claims(static_cast<const QKeyEvent&>(*event), shifted_))
            return false;
        event->accept();
        return true;
    }

private:
    bool shifted_;
};

class EnterClicks : public QObject {
public:
    explicit EnterClicks(QAbstractButton& button)
        : QObject(&button)
        , button_(button)
    {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == &button_ && event->type() == QEvent::KeyPress && button_.isEnabled())
            return clickOnEnter(button_, *static_cast<QKeyEvent*>(event));
        return false;
    }

private:
    QAbstractButton& button_;
};

}  // namespace

void makeKeyboardOperable(QAbstractButton& button, std::function<FocusRingShape()> shape)
{
    button.setFocusPolicy(Qt::StrongFocus);
    enableFocusRing(button, std::move(shape));
    claimEnterBeforeShortcuts(button);
    new EnterClicks(button);
}

// Marks on a control that claimed keys, for claimsBeforeShortcuts.
constexpr const char* claimsEnterProperty = "palClaimsEnter";
constexpr const char* claimsArrowsProperty = "palClaimsArrows";

void claimEnterBeforeShortcuts(QWidget& control)
{
    new ClaimsEnter(control);
    control.setProperty(claimsEnterProperty, true);
}

// The arrows' mark says which: 1 plain only, 2 with Shift too.
void claimArrowsBeforeShortcuts(QWidget& control, bool shifted)
{
    new ClaimsArrows(control, shifted);
    control.setProperty(claimsArrowsProperty, shifted ? 2 : 1);
}

bool claimsBeforeShortcuts(const QWidget& control, const QKeyEvent& key)
{
    if (const int arrows = control.property(claimsArrowsProperty).toInt(); arrows > 0 && ClaimsArrows::claims(key, arrows == 2))
        return true;
    return control.property(claimsEnterProperty).toBool() && claimsButtonKey(control, key);
}

bool isContextMenuKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Menu)
        return true;
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

namespace {

void collectFocusable(const QWidget& widget, std::vector<QWidget*>& stops)
{
    for (QObject* child : widget.children()) {
        auto* each = qobject_cast<QWidget*>(child);
        if (!each || each->isWindow())
            continue;
        if (each->focusPolicy() != Qt::NoFocus && !each->focusProxy())
            stops.push_back(each);
        collectFocusable(*each, stops);
    }
}

} // namespace

std::vector<QWidget*> focusableInWidgetOrder(const QWidget& container)
{
    std::vector<QWidget*> stops;
    collectFocusable(container, stops);
    return stops;
}

void chainTabStops(const std::vector<QWidget*>& stops)
{
    for (std::size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

}  // namespace pal
