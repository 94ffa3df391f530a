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

// Claims the keys that click a focused button (Enter, Return, Space) before the window's shortcuts
// see them: Enter on a focused button clicks that button, not the window's default action, and
// Space clicks it rather than, in the editor, starting playback.
// Called from the control's event(); reports whether it claimed the event.
bool takeEnterBeforeShortcuts(QEvent& event);

}  // namespace pal
