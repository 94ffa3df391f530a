#pragma once
// Hides the desktop's icons from a screen recording: a picture of the wallpaper, without the icons,
// shown just above them and below every ordinary window, until the recording ends. Clicks go
// through to the desktop. Used on the main thread.

#include "platform/capture/X11DesktopCover.h"

#include <cstdint>
#include <optional>

namespace pal {

class DesktopIconCover {
public:
    // Puts the cover up over the picture's rectangle. While a cover is up, another call changes
    // nothing and reports true; false when the display refused the window.
    bool show(X11WallpaperSnapshot image);
    // Takes the cover down; nothing happens when none is up.
    void remove();
    // The cover's window while it is up.
    std::optional<std::uint32_t> window() const;

private:
    std::optional<X11DesktopCoverWindow> m_window;
};

} // namespace pal
