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

bool isContextMenuKey(const QKeyEvent& event)
{
    if (event.key() == Qt::Key_Menu)
        return true;
    return event.key() == Qt::Key_F10 && (event.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

}  // namespace pal
