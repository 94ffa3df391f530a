#include "platform/capture/X11Connection.h"

#include <cstdlib>

namespace pal {

std::expected<X11Connection, std::string> X11Connection::open(const char* display)
{
    int screenNumber = 0;
    X11Connection result;
    result.m_connection.reset(xcb_connect(display, &screenNumber));
    if (!result.m_connection || xcb_connection_has_error(result.m_connection.get()) != 0) {
        const char* name = display ? display : std::getenv("DISPLAY");
        return std::unexpected(std::string("Couldn't connect to the X display ") + (name && *name ? name : "(none set)") + ".");
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(result.m_connection.get()));
    for (int i = 0; i < screenNumber && it.rem > 0; ++i)
        xcb_screen_next(&it);
    if (it.rem == 0 || it.data == nullptr)
        return std::unexpected(std::string("The X display has no screen."));
    result.m_screen = it.data;
    result.m_screenNumber = screenNumber;
    return result;
}

xcb_atom_t X11Connection::atom(std::string_view name, bool onlyIfExists) const
{
    const XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        get(), xcb_intern_atom(get(), onlyIfExists ? 1 : 0, std::uint16_t(name.size()), name.data()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

bool X11Connection::hasExtension(std::string_view name) const
{
    const XcbReply<xcb_query_extension_reply_t> reply(xcb_query_extension_reply(
        get(), xcb_query_extension(get(), std::uint16_t(name.size()), name.data()), nullptr));
    return reply && reply->present != 0;
}

} // namespace pal
