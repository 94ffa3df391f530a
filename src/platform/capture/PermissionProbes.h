#pragma once
// X11 asks no one for permission: whatever can reach the display may record it. The recording
// permissions therefore become probes of what is really possible here, each with a reason that a
// person can act on when the answer is no.

#include <expected>
#include <filesystem>
#include <string>

namespace pal {

// An X11 display that answers, with shared-memory images. A Wayland session is refused: its
// windows are out of reach of X11 capture.
std::expected<void, std::string> probeScreenCapture();

// A video device node under deviceFolder (/dev) that this process can open.
std::expected<void, std::string> probeCamera(const std::filesystem::path& deviceFolder = "/dev");

// The X server's input extension, through which the pointer and the keys are observed.
std::expected<void, std::string> probeInputMonitoring();

} // namespace pal
