#include "capture/engines/DesktopIconCover.h"

#include "platform/log/AppLog.h"

namespace pal {

bool DesktopIconCover::show(X11WallpaperSnapshot image)
{
    if (m_window)
        return true;
    auto shown = X11DesktopCoverWindow::show(std::move(image));
    if (!shown) {
        AppLog::error(LogCategory::capture, "Couldn't cover desktop icons: %{public}s", {shown.error()});
        return false;
    }
    m_window.emplace(std::move(*shown));
    const PixelRect& frame = m_window->frame();
    const std::string frameText = std::to_string(frame.x) + "," + std::to_string(frame.y) + " " + std::to_string(frame.width)
        + "x" + std::to_string(frame.height);
    AppLog::info(LogCategory::capture, "Covered desktop icons for recording (window %{public}ld, frame %{public}s)",
                 {std::int64_t(m_window->window()), frameText});
    return true;
}

void DesktopIconCover::remove()
{
    if (!m_window)
        return;
    m_window.reset();
    AppLog::info(LogCategory::capture, "Uncovered desktop icons");
}

std::optional<std::uint32_t> DesktopIconCover::window() const
{
    if (!m_window)
        return std::nullopt;
    return m_window->window();
}

} // namespace pal
