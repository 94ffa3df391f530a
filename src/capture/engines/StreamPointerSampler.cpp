#include "capture/engines/StreamPointerSampler.h"

namespace pal {

StreamPointerSampler::StreamPointerSampler(std::shared_ptr<ScreenCursorFeed> feed, SourceRect pictureArea)
    : m_feed(std::move(feed)), m_area(pictureArea)
{
}

PointerSample StreamPointerSampler::placed(ScreenCursorPosition position) const
{
    return PointerSample{m_area.x + position.x * m_area.width, m_area.y + position.y * m_area.height, false, std::nullopt};
}

std::optional<PointerSample> StreamPointerSampler::sample()
{
    const auto position = m_feed ? m_feed->latest() : std::nullopt;
    if (!position)
        return std::nullopt;
    return placed(*position);
}

std::vector<PointerMove> StreamPointerSampler::takeMoves()
{
    std::vector<PointerMove> moves;
    if (!m_feed)
        return moves;
    for (const TimedScreenCursorPosition& report : m_feed->take())
        moves.push_back({report.timeNs, placed(report.position)});
    return moves;
}

} // namespace pal
