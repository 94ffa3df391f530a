#pragma once

#include "ui/controls/FocusRing.h"

#include <functional>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace pal {

// Gives a screen's own painted button (a tile, a rail item, the shutter) what the kit's buttons
// have: it takes focus from Tab and from a click, shows the kit's focus ring around `shape`, and
// Return and Enter click it as Space does.
void makeKeyboardOperable(QAbstractButton& button, std::function<FocusRingShape()> shape);

// Lets `control`, while focused, take Enter, Return and Space before the window's shortcuts see
// them, for a button that acts on them itself: Enter on a focused button clicks that button, not the
// window's default action, and Space clicks it rather than running a window's Space shortcut (when
// the keyboard brought the focus there: see claimsButtonKey).
void claimEnterBeforeShortcuts(QWidget& control);
// The same for the arrow keys (without modifiers, and with Shift unless `shifted` is false), for a
// control they move: a focused slider or segmented control changes its value instead of the window
// stepping its playhead.
void claimArrowsBeforeShortcuts(QWidget& control, bool shifted = true);
// Whether `control` claimed `key` with one of the two above; for key handlers that see presses before
// the focused control does (an application-wide filter) and must leave it the keys it claimed.
bool claimsBeforeShortcuts(const QWidget& control, const QKeyEvent& key);

// Whether a key press asks for the focused control's context menu: the Menu key, or Shift+F10.
bool isContextMenuKey(const QKeyEvent& event);

// The controls inside `container` that can take the focus, in the order its widgets hold them: each
// parent before its children, children in the order they were added, which is their order on screen
// where the layouts were filled in that order. A part made again after the window was built comes
// last in the window's Tab chain, but keeps its place among its parent's children.
std::vector<QWidget*> focusableInWidgetOrder(const QWidget& container);
// Puts `stops` in the window's Tab chain one after another, in that order.
void chainTabStops(const std::vector<QWidget*>& stops);

}  // namespace pal
