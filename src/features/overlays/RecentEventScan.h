#pragma once
// The latest recorded event (pointer click, key press) still on show at a time. Recordings are
// written in time order, so a lookup bisects to the time and walks back only through the events
// within the window; a list whose times ever decrease (or are not numbers) is walked whole, from
// its last element to its first, which gives the same answer for any list.

#include <algorithm>
#include <cmath>
#include <span>

namespace pal {

// True when every timestamp is a number and none is smaller than the one before it.
template <class Event>
bool isTimeOrdered(std::span<const Event> events)
{
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (std::isnan(events[i].timestamp))
            return false;
        if (i > 0 && events[i].timestamp < events[i - 1].timestamp)
            return false;
    }
    return true;
}

// A list of events with its time order checked once, for lookups at every frame.
template <class Event>
class RecentEventScan {
public:
    RecentEventScan() = default;
    explicit RecentEventScan(std::span<const Event> events)
        : m_events(events)
        , m_timeOrdered(pal::isTimeOrdered(events))
    {
    }

    std::span<const Event> events() const { return m_events; }
    bool isTimeOrdered() const { return m_timeOrdered; }

    // The last event in list order with timestamp <= t, t - timestamp < window and accepted; null
    // when there is none. `accept` sees only events inside the time window.
    template <class Accept>
    const Event* latest(double t, double window, Accept&& accept) const
    {
        if (!m_timeOrdered)
            return latestByWalk(m_events, t, window, accept);
        auto end = std::upper_bound(m_events.begin(), m_events.end(), t,
                                    [](double time, const Event& e) { return time < e.timestamp; });
        // Going back, t - timestamp only grows: the first event outside the window ends the search.
        while (end != m_events.begin()) {
            const Event& e = *--end;
            if (!(t - e.timestamp < window))
                return nullptr;
            if (accept(e))
                return &e;
        }
        return nullptr;
    }

    // The same answer by walking the whole list from its end.
    template <class Accept>
    static const Event* latestByWalk(std::span<const Event> events, double t, double window, Accept&& accept)
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->timestamp <= t && t - it->timestamp < window && accept(*it))
                return &*it;
        return nullptr;
    }

private:
    std::span<const Event> m_events;
    bool m_timeOrdered = true;
};

} // namespace pal
