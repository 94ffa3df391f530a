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

} // namespace pal
