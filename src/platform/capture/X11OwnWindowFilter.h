#pragma once
// Keeps one process's windows (the recorder's own indicator and panels) out of pictures of the
// screen. X11 has no per-window filter for screen pictures, so where such a window lies the picture
// is painted again by the server from what lies beneath it: the desktop's wallpaper (or, where none
// is published, the root window's own background) and every other window, in stacking order, each
// from the off-screen copy that the Composite extension keeps of it.
//
// The copies exist only once the screen's windows are redirected, which happens the first time one
// of the process's windows shows in the captured rectangle, and is undone when the filter goes.
// Everything here belongs to the capture thread that owns the connection.

#include "platform/capture/X11CaptureSupport.h"

#include <xcb/render.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace pal {

class X11OwnWindowFilter {
public:
    // None when the server lacks Composite, RENDER or XFixes; the windows then stay in the pictures.
    static std::unique_ptr<X11OwnWindowFilter> create(const X11Connection& x, int processID, std::vector<std::uint32_t> keptWindows);
    ~X11OwnWindowFilter();
    X11OwnWindowFilter(const X11OwnWindowFilter&) = delete;
    X11OwnWindowFilter& operator=(const X11OwnWindowFilter&) = delete;

    // Called just before a picture of `area` is read: notes where the process's windows are, so that
    // one that shrinks, moves or goes while the picture is read is still painted out where the
    // picture shows it.
    void notePlaces(const PixelRect& area);
    // The picture shows `area` of the root window; paints out the process's windows in it, where
    // they are now and where notePlaces last found them.
    void apply(const X11Picture& picture, const PixelRect& area);

private:
    struct TopLevel {
        xcb_window_t window = XCB_NONE;
        xcb_visualid_t visual = 0;
        PixelRect outer; // border included, root coordinates
        int border = 0;
        bool viewable = false;
    };

    X11OwnWindowFilter(const X11Connection& x, int processID, std::vector<std::uint32_t> keptWindows);
    std::vector<xcb_window_t> stackedTopLevels();
    bool isOwn(xcb_window_t topLevel);
    std::vector<TopLevel> describe(const std::vector<xcb_window_t>& windows);
    // The process's viewable windows among `stack` that lie in `area`, each with its part of it.
    std::map<xcb_window_t, PixelRect> ownPlaces(const std::vector<TopLevel>& stack, const PixelRect& area);
    void redirect();
    void paintBeneath(const PixelRect& patch, const std::vector<TopLevel>& stack, const X11Picture& picture,
                      const PixelRect& area);
    xcb_render_picture_t pictureOf(const TopLevel& window);
    // What shows where no window is, over `patch` (root coordinates): the published wallpaper (at the
    // root's origin), else the root's own background in a window of ours over the patch (at the
    // patch's origin), which goes with the source; no picture when neither can be had.
    class DesktopSource {
    public:
        DesktopSource() = default;
        DesktopSource(xcb_connection_t* connection, xcb_render_picture_t picture, xcb_window_t window)
            : m_connection(connection), m_picture(picture), m_window(window)
        {
        }
        ~DesktopSource();
        DesktopSource(const DesktopSource&) = delete;
        DesktopSource& operator=(const DesktopSource&) = delete;

        xcb_render_picture_t picture() const { return m_picture; }
        bool atPatchOrigin() const { return m_window != XCB_NONE; }

    private:
        xcb_connection_t* m_connection = nullptr;
        xcb_render_picture_t m_picture = XCB_NONE;
        xcb_window_t m_window = XCB_NONE; // ours, with m_picture, when not XCB_NONE
    };
    DesktopSource desktopUnder(const PixelRect& patch);
    std::optional<std::uint32_t> processOf(xcb_window_t window);

    const X11Connection& m_x;
    int m_processID;
    std::vector<std::uint32_t> m_keptWindows;
    xcb_atom_t m_pidAtom = XCB_NONE;
    xcb_render_pictformat_t m_rootFormat = 0;
    std::map<xcb_visualid_t, xcb_render_pictformat_t> m_formats;
    std::map<xcb_window_t, bool> m_ownership;                  // top-level window → one of the process's
    std::map<xcb_window_t, xcb_render_picture_t> m_pictures;   // top-level window → its picture
    std::map<xcb_window_t, PixelRect> m_placesBefore;          // from notePlaces, for the next apply
    xcb_render_picture_t m_wallpaper = XCB_NONE;
    // A compositing manager refused the window that reads the root's own background.
    bool m_desktopCopyRefused = false;
    bool m_redirected = false;
    X11ImageReader m_patchReader;
};

} // namespace pal
