#pragma once
// Reads the X clipboard the way any other program does: over a connection of its own, asking the
// owner to convert the selection into a property of its window. Link pal_platform_capture.

#include "platform/capture/X11Connection.h"

#include <QByteArray>
#include <QCoreApplication>

#include <poll.h>

#include <chrono>
#include <future>
#include <optional>

namespace pal::testing {

// What the clipboard holds for `target`, read the way any other program reads it: over a connection
// of its own, asking the owner to convert the selection into a property of its window. Nothing when
// the owner refuses, gives no answer in five seconds, or starts an incremental transfer.
inline std::optional<QByteArray> readClipboardOverX(const char* target)
{
    auto x = X11Connection::open();
    if (!x)
        return std::nullopt;
    xcb_connection_t* c = x->get();
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, x->root(), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = x->atom("PAL_CLIPBOARD_READ");
    const xcb_atom_t incremental = x->atom("INCR");
    xcb_convert_selection(c, window, x->atom("CLIPBOARD"), x->atom(target), property, XCB_CURRENT_TIME);
    xcb_flush(c);

    pollfd watched{xcb_get_file_descriptor(c), POLLIN, 0};
    for (;;) {
        XcbReply<xcb_generic_event_t> event(xcb_poll_for_event(c));
        if (!event) {
            if (xcb_connection_has_error(c) || ::poll(&watched, 1, 5000) <= 0)
                return std::nullopt;
            continue;
        }
        if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
            continue;
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event.get());
        if (notify->property == XCB_ATOM_NONE)
            return std::nullopt;
        XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c, xcb_get_property(c, true, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 64 * 1024 * 1024), nullptr));
        if (!reply || reply->type == incremental)
            return std::nullopt;
        const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply.get()));
        return QByteArray(bytes, xcb_get_property_value_length(reply.get()));
    }
}

// Reads on a thread of its own while this one keeps answering the X server as the clipboard's owner.
inline std::optional<QByteArray> readClipboardFromAnotherClient(const char* target)
{
    auto reading = std::async(std::launch::async, [target] { return readClipboardOverX(target); });
    while (reading.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return reading.get();
}

} // namespace pal::testing
