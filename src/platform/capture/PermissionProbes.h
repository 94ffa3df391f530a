#pragma once
// X11 asks no one for permission: whatever can reach the display may record it. The recording
// permissions therefore become probes of what is really possible here, each with a reason that a
// person can act on when the answer is no. A Wayland desktop asks the user itself, through its
// screen-sharing portal, when a recording starts; the probe there only checks that the portal is there.

#include <expected>
#include <filesystem>
#include <string>

namespace pal {

// Whether the desktop session is Wayland, whose windows X11 capture can't reach: its screen is
// recorded through the desktop's screen-sharing portal instead.
bool isWaylandSession();
inline constexpr const char* waylandSessionExplanation =
    "This is a Wayland session: its screen is recorded through the desktop's screen-sharing portal, not the X display.";
// Why key presses can't be recorded on Wayland.
inline constexpr const char* waylandKeysExplanation =
    "Wayland desktops don't let an app see the keys typed in other apps, so key presses can't be recorded here.";

// X11: a display that answers, with shared-memory images. Wayland: the desktop's screen-sharing
// portal, able to share a monitor.
std::expected<void, std::string> probeScreenCapture();

// Whether recordings of this desktop have the pointer drawn into their pictures, with no positions of
// their own: a Wayland desktop whose screen-sharing portal doesn't report the pointer separately.
bool desktopDrawsPointerIntoRecordings();

// A video device node under deviceFolder (/dev) that this process can open.
std::expected<void, std::string> probeCamera(const std::filesystem::path& deviceFolder = "/dev");

// The X server's input extension, through which the pointer and the keys are observed. Never on
// Wayland, which shows no application the keys of others.
std::expected<void, std::string> probeInputMonitoring();

} // namespace pal
