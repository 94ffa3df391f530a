#pragma once
// Where the pointer is over the recorded picture, as a screen stream that carries pointer positions
// alongside its pictures reports it: fractions of the picture's width and height from its top-left
// corner (below 0 or above 1 when the pointer is beside the picture). Every position the stream
// reports is kept with the time of the buffer that brought it, until a pointer sampler takes it.
// The stream's thread publishes; the sampler reads on its own thread.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pal {

struct ScreenCursorPosition {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenCursorPosition&) const = default;
};

// A reported position and when the desktop showed it (CLOCK_MONOTONIC).
struct TimedScreenCursorPosition {
    ScreenCursorPosition position;
    std::int64_t timeNs = 0;
    bool operator==(const TimedScreenCursorPosition&) const = default;
};

class ScreenCursorFeed {
public:
    // Reports not taken beyond this many are let go, oldest first: nobody is sampling.
    static constexpr std::size_t keptReports = 4096;

    void publish(ScreenCursorPosition position, std::int64_t timeNs)
    {
        const std::scoped_lock guard(m_lock);
        m_latest = position;
        if (m_reports.size() >= keptReports)
            m_reports.erase(m_reports.begin(), m_reports.begin() + std::ptrdiff_t(keptReports / 2));
        m_reports.push_back({position, timeNs});
    }

    // None until the stream has reported the pointer once.
    std::optional<ScreenCursorPosition> latest() const
    {
        const std::scoped_lock guard(m_lock);
        return m_latest;
    }

    // The reports since the last call, in the order they came.
    std::vector<TimedScreenCursorPosition> take()
    {
        const std::scoped_lock guard(m_lock);
        return std::exchange(m_reports, {});
    }

private:
    mutable std::mutex m_lock;
    std::optional<ScreenCursorPosition> m_latest;
    std::vector<TimedScreenCursorPosition> m_reports;
};

} // namespace pal
