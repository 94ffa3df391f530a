#pragma once
// The titles of the windows another program shows on an X display, as a person would read them off
// the screen: the viewable top-level windows (those a window manager framed included).

#include "platform/capture/X11Connection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pal::test {

inline std::optional<QString> windowTitle(const X11Connection& x, xcb_window_t window)
{
    const xcb_atom_t utf8 = x.atom("UTF8_STRING");
    for (const auto& [property, type] : {std::pair{x.atom("_NET_WM_NAME"), utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        if (property == XCB_ATOM_NONE)
            continue;
        const XcbReply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(x.get(), xcb_get_property(x.get(), 0, window, property, type, 0, 1024), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
    }
    return std::nullopt;
}

// Titles of the viewable windows among the root's children and their children (a framed client
// sits one level down).
inline QStringList shownWindowTitles(const char* display = nullptr)
{
    auto x = X11Connection::open(display);
    if (!x)
        return {};
    QStringList titles;
    const auto visit = [&](xcb_window_t parent, int depth, const auto& self) -> void {
        const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x->get(), xcb_query_tree(x->get(), parent), nullptr));
        if (!tree)
            return;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const XcbReply<xcb_get_window_attributes_reply_t> attributes(
                xcb_get_window_attributes_reply(x->get(), xcb_get_window_attributes(x->get(), children[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            if (const auto title = windowTitle(*x, children[i]))
                titles << *title;
            if (depth < 2)
                self(children[i], depth + 1, self);
        }
    };
    visit(x->root(), 0, visit);
    return titles;
}

} // namespace pal::test
