#pragma once
// What stands in for the desktop's icons while the screen is recorded: a picture of the desktop's
// wallpaper, kept on the X server, shown in a window that lies just above the desktop window (where
// file managers draw the icons) and below every ordinary window, and lets clicks through.
//
// Each object holds its own connection to the display, so the window also goes when the program ends
// in any way. Both types are used from one thread at a time.

#include "platform/capture/X11Connection.h"
#include "platform/capture/X11ScreenContent.h"

#include <cstdint>
#include <expected>
#include <memory>
#include <string>

namespace pal {

class X11WallpaperSnapshot {
public:
    // The background picture the desktop publishes on the root window (_XROOTPMAP_ID or
    // ESETROOT_PMAP_ID), tiled as the desktop tiles it, cut to the rectangle (root pixels).
    static std::expected<X11WallpaperSnapshot, std::string> take(const PixelRect& rect, const char* display = nullptr);

    X11WallpaperSnapshot(X11WallpaperSnapshot&&) noexcept;
    X11WallpaperSnapshot& operator=(X11WallpaperSnapshot&&) noexcept;
    ~X11WallpaperSnapshot();

    const PixelRect& rect() const { return m_rect; }

private:
    friend class X11DesktopCoverWindow;
    X11WallpaperSnapshot() = default;
    void release();

    std::unique_ptr<X11Connection> m_x;
    xcb_pixmap_t m_pixmap = XCB_NONE;
    PixelRect m_rect;
};

class X11DesktopCoverWindow {
public:
    // Puts the window up over the snapshot's rectangle, directly above the desktop window (or at the
    // bottom when the desktop has none), and returns once the server shows it.
    static std::expected<X11DesktopCoverWindow, std::string> show(X11WallpaperSnapshot snapshot);

    X11DesktopCoverWindow(X11DesktopCoverWindow&&) noexcept;
    X11DesktopCoverWindow& operator=(X11DesktopCoverWindow&&) noexcept;
    // Takes the window down.
    ~X11DesktopCoverWindow();

    std::uint32_t window() const { return m_window; }
    const PixelRect& frame() const { return m_snapshot.rect(); }

private:
    explicit X11DesktopCoverWindow(X11WallpaperSnapshot snapshot);
    void destroy();

    X11WallpaperSnapshot m_snapshot;
    xcb_window_t m_window = XCB_NONE;
};

} // namespace pal
