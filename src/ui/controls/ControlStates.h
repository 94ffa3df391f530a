#pragma once

class QAbstractButton;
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

}  // namespace pal
