#pragma once
// Where the pointer is over the recorded picture, as a screen stream that carries pointer positions
// alongside its pictures reports it: fractions of the picture's width and height from its top-left
// corner (below 0 or above 1 when the pointer is beside the picture). The stream's thread publishes;
// a pointer sampler reads the latest position on its own thread.

#include <mutex>
#include <optional>

namespace pal {

struct ScreenCursorPosition {
    double x = 0;
    double y = 0;
    bool operator==(const ScreenCursorPosition&) const = default;
};

class ScreenCursorFeed {
public:
    void publish(ScreenCursorPosition position)
    {
        const std::scoped_lock guard(m_lock);
        m_latest = position;
    }

    // None until the stream has reported the pointer once.
    std::optional<ScreenCursorPosition> latest() const
    {
        const std::scoped_lock guard(m_lock);
        return m_latest;
    }

private:
    mutable std::mutex m_lock;
    std::optional<ScreenCursorPosition> m_latest;
};

} // namespace pal
