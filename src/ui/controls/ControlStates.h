#pragma once

class QAbstractButton;
class QEvent;
class QKeyEvent;
class QWidget;

// How the kit's own controls show states that every one of them has.
namespace pal {

// Controls without a button style of their own are drawn at this opacity while disabled.
inline constexpr double disabledControlOpacity = 0.4;

// The opacity `widget` paints at: full, or dimmed while disabled.
double stateOpacity(const QWidget& widget);

// Enter and Return click a focused button, as Space does; reports whether the key was one.
bool clickOnEnter(QAbstractButton& button, const QKeyEvent& event);

// Return or Enter, from either part of the keyboard, without other modifiers.
bool isPlainEnter(const QKeyEvent& key);
// The keys that click a focused button: a plain Enter, or Space without modifiers.
bool isButtonActivationKey(const QKeyEvent& key);

// Whether focused `control` takes `key` to click itself before the window's shortcuts see it: Enter
// on a focused button clicks that button, not the window's default action, and Space clicks it
// rather than, in the editor, starting playback. Space only where the keyboard brought the focus
// (the control shows its ring): after a click with the pointer Space is the window's again, so that
// a button just clicked isn't clicked a second time by the key that plays and pauses.
bool claimsButtonKey(const QWidget& control, const QKeyEvent& key);
// The same for a ShortcutOverride event, accepting it when claimed; reports whether it did.
bool takeEnterBeforeShortcuts(const QWidget& control, QEvent& event);

}  // namespace pal
