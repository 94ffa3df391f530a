#pragma once
// Window-manager hints of our own top-level windows that Qt offers no call for: whether a window
// appears in the taskbar, stays above others, and shows on every desktop.

#include <cstdint>

namespace pal {

struct X11WindowStates {
    bool skipTaskbar = false;
    bool skipPager = false;
    bool above = false;
    bool sticky = false; // on every desktop
};

// Asks the window manager (or, for an unmapped window, sets the property) for exactly these states.
// windowID is the native window (QWidget::winId()). Does nothing without an X display.
void setX11WindowStates(std::uint32_t windowID, const X11WindowStates& states);

// Whether a compositing manager runs on the display's screen (it owns the _NET_WM_CM_S<n>
// selection): only then do see-through windows blend with what lies behind them. False without
// an X display.
bool compositingManagerRunning();

} // namespace pal
