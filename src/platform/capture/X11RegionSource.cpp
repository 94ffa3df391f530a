// A rectangle of the root window: a whole display or an area of one. The root window holds what
// the screen shows, without the pointer, which the server never puts into images.

#include "platform/capture/X11OwnWindowFilter.h"
#include "platform/capture/X11ScreenStream.h"

namespace pal {
namespace {

class X11RegionSource final : public X11PictureSource {
public:
    X11RegionSource(const X11Connection& x, const PixelRect& rect, std::unique_ptr<X11OwnWindowFilter> filter)
        : m_x(x)
        , m_rect(rect)
        , m_reader(x, x11PictureSlots)
        , m_filter(std::move(filter))
    {
    }

    xcb_drawable_t watchedDrawable() const override { return m_x.root(); }
    PixelRect watchedRect() const override { return m_rect; }
    PictureFit fit() const override { return PictureFit::stretch; }
    std::expected<void, ScreenStreamError> handleEvent(const xcb_generic_event_t&) override { return {}; }

    std::expected<X11Picture, ScreenStreamError> take(int slot) override
    {
        if (m_filter)
            m_filter->notePlaces(m_rect);
        auto picture = m_reader.read(m_x.root(), m_rect, slot);
        if (!picture) {
            // The rectangle left the screen: a monitor was removed or the screen shrank.
            if (picture.error().drawableGone)
                return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::sourceGone,
                                                         "The display is no longer available."});
            return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::failed, picture.error().description});
        }
        if (m_filter)
            m_filter->apply(*picture, m_rect);
        return *picture;
    }

private:
    const X11Connection& m_x;
    PixelRect m_rect;
    X11ImageReader m_reader;
    std::unique_ptr<X11OwnWindowFilter> m_filter;
};

} // namespace

std::expected<std::unique_ptr<X11PictureSource>, ScreenStreamError>
makeX11RegionSource(const X11Connection& x, const PixelRect& rect, std::optional<int> excludedProcessID,
                    std::vector<std::uint32_t> keptWindows)
{
    xcb_connection_t* c = x.get();
    const XcbReply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(c, xcb_get_geometry(c, x.root()), nullptr));
    if (!root)
        return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::failed, "The X display didn't describe its screen."});
    if (rect.width <= 0 || rect.height <= 0 || rect.x < 0 || rect.y < 0 || rect.x + rect.width > root->width
        || rect.y + rect.height > root->height)
        return std::unexpected(ScreenStreamError{ScreenStreamError::Kind::sourceGone, "The area isn't on the screen."});
    std::unique_ptr<X11OwnWindowFilter> filter;
    if (excludedProcessID)
        filter = X11OwnWindowFilter::create(x, *excludedProcessID, std::move(keptWindows));
    return std::make_unique<X11RegionSource>(x, rect, std::move(filter));
}

} // namespace pal
