#include "ui/controls/ControlStates.h"

#include "ui/controls/FocusRing.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace pal {

double stateOpacity(const QWidget& widget)
{
    return widget.isEnabled() ? 1.0 : disabledControlOpacity;
}

bool clickOnEnter(QAbstractButton& button, const QKeyEvent& event)
{
    if (event.key() != Qt::Key_Return && event.key() != Qt::Key_Enter)
        return false;
    if (!event.isAutoRepeat())
        button.animateClick();
    return true;
}

bool isPlainEnter(const QKeyEvent& key)
{
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter)
           && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isButtonActivationKey(const QKeyEvent& key)
{
    if (isPlainEnter(key))
        return true;
    return key.key() == Qt::Key_Space && key.modifiers() == Qt::NoModifier;
}

bool claimsButtonKey(const QWidget& control, const QKeyEvent& key)
{
    return isPlainEnter(key) || (isButtonActivationKey(key) && hasKeyboardFocus(control));
}

bool takeEnterBeforeShortcuts(const QWidget& control, QEvent& event)
{
    if (event.type() != QEvent::ShortcutOverride || !claimsButtonKey(control, static_cast<const QKeyEvent&>(event)))
        return false;
    event.accept();
    return true;
}

}  // namespace pal
