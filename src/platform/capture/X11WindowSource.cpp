// One client window through the Composite extension: the server keeps the whole window in an
// off-screen pixmap, so what covers the window on screen never shows in its pictures.

#include "platform/capture/X11ScreenStream.h"

#include <xcb/composite.h>

namespace pal {
namespace {

ScreenStreamError gone(std::string description)
{
    return {ScreenStreamError::Kind::sourceGone, std::move(description)};
}

class X11WindowSource final : public X11PictureSource {
public:
    X11WindowSource(const X11Connection& x, xcb_window_t window, bool composited)
        : m_x(x)
        , m_window(window)
        , m_composited(composited)
        , m_reader(x, x11PictureSlots)
    {
    }

    ~X11WindowSource() override
    {
        xcb_connection_t* c = m_x.get();
        if (xcb_connection_has_error(c) != 0)
            return;
        releasePixmap();
        const std::uint32_t noEvents = XCB_EVENT_MASK_NO_EVENT;
        xcb_change_window_attributes(c, m_window, XCB_CW_EVENT_MASK, &noEvents);
        if (m_composited)
            xcb_composite_unredirect_window(c, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        xcb_flush(c);
    }

    std::expected<void, ScreenStreamError> open()
    {
        xcb_connection_t* c = m_x.get();
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, m_window), nullptr));
        if (!attributes)
            return std::unexpected(gone("The window is no longer there."));
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return std::unexpected(gone("The window isn't on screen."));
        // Told when the window changes size, is hidden or is closed.
        const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, m_window, XCB_CW_EVENT_MASK, &events);
        if (m_composited)
            xcb_composite_redirect_window(c, m_window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        if (auto sized = readSize(); !sized)
            return sized;
        return namePixmap();
    }

    xcb_drawable_t watchedDrawable() const override { return m_window; }
    PixelRect watchedRect() const override { return {0, 0, m_width, m_height}; }
    PictureFit fit() const override { return PictureFit::letterbox; }

    std::expected<void, ScreenStreamError> handleEvent(const xcb_generic_event_t& event) override
    {
        switch (event.response_type & 0x7F) {
        case XCB_CONFIGURE_NOTIFY: {
            // A window manager tells a client of a move of its frame with a made-up notice (the send-event
            // bit set) that carries the border width the client asked for, not the one the window has:
            // only the server's own notices say what changed.
            if ((event.response_type & 0x80) != 0)
                return {};
            const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
            if (configure.window == m_window
                && (configure.width != m_width || configure.height != m_height || configure.border_width != m_border)) {
                m_width = configure.width;
                m_height = configure.height;
                m_border = configure.border_width;
                m_pixmapStale = true; // the server made a new pixmap of the new size
            }
            return {};
        }
        case XCB_UNMAP_NOTIFY:
            if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == m_window)
                return std::unexpected(gone("The window was hidden."));
            return {};
        case XCB_DESTROY_NOTIFY:
            if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window == m_window)
                return std::unexpected(gone("The window was closed."));
            return {};
        default:
            return {};
        }
    }

    std::expected<X11Picture, ScreenStreamError> take(int slot) override
    {
        if (m_pixmapStale) {
            if (auto named = namePixmap(); !named)
                return std::unexpected(named.error());
        }
        auto picture = readPicture(slot);
        if (picture)
            return *picture;
        if (!picture.error().drawableGone)
            return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::failed, picture.error().description});
        // A resize can retire the pixmap before its notice arrives: look again (size, border and
        // pixmap) before giving up.
        if (auto sized = readSize(); !sized)
            return std::unexpected(sized.error());
        if (auto named = namePixmap(); !named)
            return std::unexpected(named.error());
        picture = readPicture(slot);
        if (!picture)
            return std::unexpected(gone(picture.error().description));
        return *picture;
    }

private:
    std::expected<X11Picture, X11ReadError> readPicture(int slot)
    {
        // The pixmap holds the border too; the client area starts inside it.
        const int inset = m_composited ? m_border : 0;
        return m_reader.read(m_composited ? m_pixmap : m_window, {inset, inset, m_width, m_height}, slot);
    }

    std::expected<void, ScreenStreamError> readSize()
    {
        xcb_connection_t* c = m_x.get();
        const XcbReply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, xcb_get_geometry(c, m_window), nullptr));
        if (!geometry)
            return std::unexpected(gone("The window is no longer there."));
        m_width = geometry->width;
        m_height = geometry->height;
        m_border = geometry->border_width;
        return {};
    }

    std::expected<void, ScreenStreamError> namePixmap()
    {
        m_pixmapStale = false;
        if (!m_composited)
            return {};
        xcb_connection_t* c = m_x.get();
        releasePixmap();
        m_pixmap = xcb_generate_id(c);
        const XcbReply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_composite_name_window_pixmap_checked(c, m_window, m_pixmap)));
        if (error) {
            m_pixmap = XCB_NONE;
            return std::unexpected(gone("The window isn't on screen."));
        }
        return {};
    }

    void releasePixmap()
    {
        if (m_pixmap != XCB_NONE)
            xcb_free_pixmap(m_x.get(), m_pixmap);
        m_pixmap = XCB_NONE;
    }

    const X11Connection& m_x;
    xcb_window_t m_window;
    bool m_composited;
    X11ImageReader m_reader;
    xcb_pixmap_t m_pixmap = XCB_NONE;
    bool m_pixmapStale = false;
    int m_width = 0;
    int m_height = 0;
    int m_border = 0;
};

bool hasNamedPixmaps(const X11Connection& x)
{
    if (!x.hasExtension("Composite"))
        return false;
    const XcbReply<xcb_composite_query_version_reply_t> version(
        xcb_composite_query_version_reply(x.get(), xcb_composite_query_version(x.get(), 0, 4), nullptr));
    return version && (version->major_version > 0 || version->minor_version >= 2);
}

} // namespace

std::expected<std::unique_ptr<X11PictureSource>, ScreenStreamError> makeX11WindowSource(const X11Connection& x,
                                                                                       std::uint32_t window)
{
    // Without Composite the window is read where it shows, and what covers it shows too.
    auto source = std::make_unique<X11WindowSource>(x, window, hasNamedPixmaps(x));
    if (auto opened = source->open(); !opened)
        return std::unexpected(opened.error());
    return source;
}

} // namespace pal
