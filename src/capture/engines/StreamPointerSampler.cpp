#include "capture/engines/StreamPointerSampler.h"

namespace pal {

StreamPointerSampler::StreamPointerSampler(std::shared_ptr<const ScreenCursorFeed> feed, SourceRect pictureArea)
    : m_feed(std::move(feed)), m_area(pictureArea)
{
}

std::optional<PointerSample> StreamPointerSampler::sample()
{
    const auto position = m_feed ? m_feed->latest() : std::nullopt;
    if (!position)
        return std::nullopt;
    return PointerSample{m_area.x + position->x * m_area.width, m_area.y + position->y * m_area.height, false, std::nullopt};
}

} // namespace pal
