#include "features/zoomcursor/zoom/ThresholdCheckpoints.h"

#include <algorithm>
#include <iterator>

namespace pal {

std::optional<ThresholdReplayState> ThresholdCheckpoints::latestBefore(double t) const
{
    const std::shared_lock lock(m_mutex);
    const auto after = std::partition_point(m_states.begin(), m_states.end(),
                                            [t](const ThresholdReplayState& s) { return s.time < t; });
    if (after == m_states.begin())
        return std::nullopt;
    return *std::prev(after);
}

void ThresholdCheckpoints::extend(std::span<const ThresholdReplayState> states)
{
    if (states.empty())
        return;
    const std::unique_lock lock(m_mutex);
    for (const ThresholdReplayState& s : states)
        if (m_states.empty() || s.reads > m_states.back().reads)
            m_states.push_back(s);
}

std::shared_ptr<ThresholdCheckpoints> ThresholdCheckpointStore::forZoom(std::size_t zoom, const PointerSourceKey& key)
{
    constexpr std::size_t pointersPerZoom = 4;
    const std::lock_guard lock(m_mutex);
    if (zoom >= m_zooms.size())
        return std::make_shared<ThresholdCheckpoints>();
    std::vector<Entry>& entries = m_zooms[zoom];
    auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; });
    if (found == entries.end()) {
        entries.insert(entries.begin(), Entry{key, std::make_shared<ThresholdCheckpoints>()});
        if (entries.size() > pointersPerZoom)
            entries.pop_back();
    } else {
        std::rotate(entries.begin(), found, std::next(found));
    }
    return entries.front().checkpoints;
}

} // namespace pal
