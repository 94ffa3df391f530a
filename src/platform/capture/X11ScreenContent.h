#pragma once
// What the X server shows right now: its monitors (RandR) and its top-level windows with the
// properties needed to decide which of them can be recorded. Plain snapshots, so the decisions
// about them are made (and tested) without a server.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

// Rectangles in root-window pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

inline bool intersects(const PixelRect& a, const PixelRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The overlap of two rectangles; empty (zero width or height) when they don't meet.
inline PixelRect intersection(const PixelRect& a, const PixelRect& b)
{
    const int left = a.x > b.x ? a.x : b.x;
    const int top = a.y > b.y ? a.y : b.y;
    const int right = a.x + a.width < b.x + b.width ? a.x + a.width : b.x + b.width;
    const int bottom = a.y + a.height < b.y + b.height ? a.y + a.height : b.y + b.height;
    return {left, top, right > left ? right - left : 0, bottom > top ? bottom - top : 0};
}

// The smallest rectangle holding both.
inline PixelRect bounding(const PixelRect& a, const PixelRect& b)
{
    const int left = a.x < b.x ? a.x : b.x;
    const int top = a.y < b.y ? a.y : b.y;
    const int right = a.x + a.width > b.x + b.width ? a.x + a.width : b.x + b.width;
    const int bottom = a.y + a.height > b.y + b.height ? a.y + a.height : b.y + b.height;
    return {left, top, right - left, bottom - top};
}

struct MonitorSnapshot {
    std::string name; // RandR monitor name, e.g. "HDMI-1"; "screen" when RandR lists none
    bool primary = false;
    PixelRect bounds;
    bool operator==(const MonitorSnapshot&) const = default;
};

struct WindowSnapshot {
    std::uint32_t id = 0; // the client window
    std::optional<std::string> title; // _NET_WM_NAME, else WM_NAME
    std::optional<std::string> className; // the class half of WM_CLASS
    std::optional<int> processID; // _NET_WM_PID
    std::optional<std::string> executableName; // basename of /proc/<pid>/exe
    PixelRect frame; // the client area in root coordinates
    bool viewable = false;
    bool overrideRedirect = false;
    bool hidden = false; // _NET_WM_STATE_HIDDEN (minimised)
    std::vector<std::string> types; // _NET_WM_WINDOW_TYPE names without the prefix: "NORMAL", "DOCK"…
    bool operator==(const WindowSnapshot&) const = default;
};

struct ScreenContentSnapshot {
    std::vector<MonitorSnapshot> monitors; // primary first, then in RandR's order
    std::vector<WindowSnapshot> windows; // top-most first
    double devicePixelRatio = 1.0; // root pixels per point
};

// Reads the monitors and top-level windows of $DISPLAY (or the given display). Top-level windows are
// the window manager's client list in stacking order, or, without a window manager, the root's
// mapped children.
std::expected<ScreenContentSnapshot, std::string> readScreenContent(const char* display = nullptr,
                                                                    double devicePixelRatio = 1.0);

// A display's stable identifier: FNV-1a (32-bit) of its monitor name, the same on every launch.
std::uint32_t displayIdentifier(std::string_view monitorName);

} // namespace pal
