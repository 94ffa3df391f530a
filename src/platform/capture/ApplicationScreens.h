#pragma once
// The monitors as the application's windowing system reports them (Qt's screens): their names and
// where they lie in the desktop's layout, in logical pixels. On Wayland this is the only view of the
// monitors an application gets, and the screen-cast portal places its monitor streams in the same
// layout.

#include "platform/capture/X11ScreenContent.h"

#include <vector>

namespace pal {

// From any thread: the screens are read on the GUI thread (a call from another thread waits for it).
// Primary screen first. Empty without a GUI application.
std::vector<MonitorSnapshot> applicationScreens();

// The same as a content snapshot with no windows, one logical pixel per point.
ScreenContentSnapshot applicationScreenContent();

} // namespace pal
