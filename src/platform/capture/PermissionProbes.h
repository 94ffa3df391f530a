#pragma once
// X11 asks no one for permission: whatever can reach the display may record it. The recording
// permissions therefore become probes of what is really possible here, each with a reason that a
// person can act on when the answer is no.

#include <expected>
#include <filesystem>
#include <string>

namespace pal {

// Whether the desktop session is Wayland, whose windows X11 capture can't reach, and what to tell the user then.
bool isWaylandSession();
inline constexpr const char* waylandSessionExplanation =
    "This is a Wayland session. Pallastrome records X11 desktops: log in with an Xorg session to record the screen.";

// An X11 display that answers, with shared-memory images. A Wayland session is refused: its
// windows are out of reach of X11 capture.
std::expected<void, std::string> probeScreenCapture();

// A video device node under deviceFolder (/dev) that this process can open.
std::expected<void, std::string> probeCamera(const std::filesystem::path& deviceFolder = "/dev");

// The X server's input extension, through which the pointer and the keys are observed.
std::expected<void, std::string> probeInputMonitoring();

} // namespace pal
