#include "platform/input/PointerSampler.h"

#include "platform/capture/X11Connection.h"

#include <xcb/xfixes.h>

#include <map>

namespace pal {

namespace {

class X11PointerSampler final : public PointerSampler {
public:
    X11PointerSampler(X11Connection x, double ratio, bool hasCursorNames)
        : m_x(std::move(x))
        , m_ratio(ratio)
        , m_hasCursorNames(hasCursorNames)
    {
        if (!m_hasCursorNames)
            return;
        const auto* ext = xcb_get_extension_data(m_x.get(), &xcb_xfixes_id);
        m_cursorNotify = ext ? ext->first_event + XCB_XFIXES_CURSOR_NOTIFY : -1;
        xcb_xfixes_select_cursor_input(m_x.get(), m_x.root(), XCB_XFIXES_CURSOR_NOTIFY_MASK_DISPLAY_CURSOR);
        const XcbReply<xcb_xfixes_get_cursor_image_and_name_reply_t> current(xcb_xfixes_get_cursor_image_and_name_reply(
            m_x.get(), xcb_xfixes_get_cursor_image_and_name(m_x.get()), nullptr));
        if (current)
            m_cursorName = nameOf(current->cursor_atom);
    }

    std::optional<PointerSample> sample() override
    {
        while (auto* event = xcb_poll_for_event(m_x.get())) {
            if ((event->response_type & 0x7F) == m_cursorNotify)
                m_cursorName = nameOf(reinterpret_cast<xcb_xfixes_cursor_notify_event_t*>(event)->name);
            std::free(event);
        }
        const XcbReply<xcb_query_pointer_reply_t> pointer(
            xcb_query_pointer_reply(m_x.get(), xcb_query_pointer(m_x.get(), m_x.root()), nullptr));
        if (!pointer)
            return std::nullopt;
        return PointerSample{pointer->root_x / m_ratio, pointer->root_y / m_ratio,
                             (pointer->mask & XCB_BUTTON_MASK_1) != 0, m_cursorName};
    }

private:
    std::optional<std::string> nameOf(xcb_atom_t atom)
    {
        if (atom == XCB_ATOM_NONE)
            return std::nullopt;
        if (const auto known = m_names.find(atom); known != m_names.end())
            return known->second;
        const XcbReply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_x.get(), xcb_get_atom_name(m_x.get(), atom), nullptr));
        if (!reply)
            return std::nullopt;
        std::string name(xcb_get_atom_name_name(reply.get()), std::size_t(xcb_get_atom_name_name_length(reply.get())));
        m_names[atom] = name;
        return name;
    }

    X11Connection m_x;
    double m_ratio;
    bool m_hasCursorNames;
    int m_cursorNotify = -1;
    std::optional<std::string> m_cursorName;
    std::map<xcb_atom_t, std::string> m_names;
};

} // namespace

std::expected<std::unique_ptr<PointerSampler>, std::string> openX11PointerSampler(double devicePixelRatio, const char* display)
{
    auto x = X11Connection::open(display);
    if (!x)
        return std::unexpected(x.error());
    bool names = false;
    if (x->hasExtension("XFIXES")) {
        const XcbReply<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(x->get(), xcb_xfixes_query_version(x->get(), 4, 0), nullptr));
        names = version && version->major_version >= 2;
    }
    return std::make_unique<X11PointerSampler>(std::move(*x), devicePixelRatio > 0 ? devicePixelRatio : 1.0, names);
}

} // namespace pal
