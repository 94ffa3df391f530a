#pragma once
// The X11 side of ScreenStream: one loop that takes pictures on the frame deadlines (or when the
// screen changed, through the DAMAGE extension), and two kinds of picture source beside it, a
// rectangle of the root window and one client window.

#include "platform/capture/ScreenStream.h"
#include "platform/capture/X11CaptureSupport.h"
#include "platform/media/VideoPictureConverter.h"

#include <memory>

namespace pal {

// Pictures a stream has taken and not yet converted, each in its own buffer: one being converted,
// one being taken, one waiting, so a conversion that runs a little long costs no picture.
inline constexpr int x11PictureSlots = 3;

// What an X11 stream takes pictures of. Used only by the stream's grabbing thread once it runs.
class X11PictureSource {
public:
    virtual ~X11PictureSource() = default;

    // Where changes are watched: a drawable and the rectangle of it that is captured.
    virtual xcb_drawable_t watchedDrawable() const = 0;
    virtual PixelRect watchedRect() const = 0;
    virtual PictureFit fit() const = 0;
    // A server event that is not a change notice; an error ends the stream.
    virtual std::expected<void, ScreenStreamError> handleEvent(const xcb_generic_event_t& event) = 0;
    // Into buffer `slot` (0 to x11PictureSlots - 1), which keeps the picture until the next take into it.
    virtual std::expected<X11Picture, ScreenStreamError> take(int slot) = 0;
};

// A rectangle of the root window; the windows of the excluded process are left out when the server
// can compose the screen without them.
std::expected<std::unique_ptr<X11PictureSource>, ScreenStreamError>
makeX11RegionSource(const X11Connection& x, const PixelRect& rect, std::optional<int> excludedProcessID,
                    std::vector<std::uint32_t> keptWindows);

// One client window, through its own off-screen picture, so windows above it don't hide it.
std::expected<std::unique_ptr<X11PictureSource>, ScreenStreamError> makeX11WindowSource(const X11Connection& x,
                                                                                       std::uint32_t window);

std::expected<std::unique_ptr<ScreenStream>, ScreenStreamError> openX11ScreenStream(const ScreenStreamConfiguration& configuration);

} // namespace pal
