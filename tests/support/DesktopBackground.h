#pragma once
// The colour of the test display's desktop, as both the X server and a compositing manager show it:
// the root window's background, and the root picture that compositing managers paint under every
// window (_XROOTPMAP_ID). For tests and galleries on a display of their own.

#include "platform/capture/X11Connection.h"

#include <QColor>

#include <cstdint>
#include <cstdlib>

namespace pal::test {

inline bool setDesktopColour(const QColor& colour)
{
    auto x = X11Connection::open();
    if (!x)
        return false;
    xcb_connection_t* c = x->get();
    const xcb_screen_t* screen = x->screen();
    const xcb_pixmap_t picture = xcb_generate_id(c);
    xcb_create_pixmap(c, screen->root_depth, picture, x->root(), 1, 1);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t pixel = (std::uint32_t(colour.red()) << 16) | (std::uint32_t(colour.green()) << 8) | colour.blue();
    xcb_create_gc(c, gc, picture, XCB_GC_FOREGROUND, &pixel);
    const xcb_rectangle_t whole{0, 0, 1, 1};
    xcb_poly_fill_rectangle(c, picture, gc, 1, &whole);
    xcb_free_gc(c, gc);
    xcb_change_window_attributes(c, x->root(), XCB_CW_BACK_PIXMAP, &picture);
    xcb_clear_area(c, 0, x->root(), 0, 0, 0, 0);
    for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, x->root(), x->atom(name), XCB_ATOM_PIXMAP, 32, 1, &picture);
    // The picture outlives this connection, as a desktop setter's does.
    xcb_set_close_down_mode(c, XCB_CLOSE_DOWN_RETAIN_PERMANENT);
    const bool ok = xcb_connection_has_error(c) == 0;
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    return ok;
}

} // namespace pal::test
