#include "platform/capture/X11WindowHints.h"

#include "platform/capture/X11Connection.h"

#include <string>
#include <vector>

namespace pal {

void setX11WindowStates(std::uint32_t windowID, const X11WindowStates& states)
{
    auto x = X11Connection::open();
    if (!x || windowID == 0)
        return;
    const auto netState = x->atom("_NET_WM_STATE");
    const std::pair<const char*, bool> wanted[] = {{"_NET_WM_STATE_SKIP_TASKBAR", states.skipTaskbar},
                                                   {"_NET_WM_STATE_SKIP_PAGER", states.skipPager},
                                                   {"_NET_WM_STATE_ABOVE", states.above},
                                                   {"_NET_WM_STATE_STICKY", states.sticky}};
    std::vector<xcb_atom_t> set;
    for (const auto& [name, on] : wanted) {
        const auto atom = x->atom(name);
        if (on)
            set.push_back(atom);
        // A mapped window's states belong to the window manager: ask it.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = windowID;
        message.type = netState;
        message.data.data32[0] = on ? 1 : 0; // add or remove
        message.data.data32[1] = atom;
        message.data.data32[3] = 1; // from an application
        xcb_send_event(x->get(), 0, x->root(), XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }
    // Without a window manager (or before mapping) the property itself is what counts.
    xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, windowID, netState, XCB_ATOM_ATOM, 32,
                        std::uint32_t(set.size()), set.data());
    // Sticky also means desktop "all" (0xFFFFFFFF), which pagers and most window managers read instead.
    if (states.sticky) {
        const std::uint32_t allDesktops = 0xFFFFFFFF;
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, windowID, x->atom("_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 32, 1,
                            &allDesktops);
    }
    std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));
}

bool compositingManagerRunning()
{
    auto x = X11Connection::open();
    if (!x)
        return false;
    const xcb_atom_t selection = x->atom("_NET_WM_CM_S" + std::to_string(x->screenNumber()), true);
    if (selection == XCB_ATOM_NONE)
        return false;
    const XcbReply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(x->get(), xcb_get_selection_owner(x->get(), selection), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace pal
