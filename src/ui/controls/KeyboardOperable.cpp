#include "ui/controls/KeyboardOperable.h"

#include "ui/controls/ControlStates.h"

#include <QAbstractButton>
#include <QKeyEvent>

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
        return watched == parent() && takeEnterBeforeShortcuts(*event);
    }
};

class ClaimsArrows : public QObject {
public:
    explicit ClaimsArrows(QWidget& control)
        : QObject(&control)
    {
        control.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != parent() || event->type() != QEvent::ShortcutOverride)
            return false;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const bool arrow = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right || key.key() == Qt::Key_Up
                           || key.key() == Qt::Key_Down;
        if (!arrow || (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) != Qt::NoModifier)
            return false;
        event->accept();
        return true;
    }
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

void claimEnterBeforeShortcuts(QWidget& control)
{
    new ClaimsEnter(control);
}

void claimArrowsBeforeShortcuts(QWidget& control)
{
    new ClaimsArrows(control);
}

bool isContextMenuKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Menu)
        return true;
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

}  // namespace pal
