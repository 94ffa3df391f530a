#include "capture/engines/CaptureTimelineClock.h"

#include <algorithm>
#include <cmath>

namespace pal {

CaptureTimelineClock::CaptureTimelineClock(HostTimeSource timeSource) : m_timeSource(std::move(timeSource)) {}

void CaptureTimelineClock::pause(HostTime now)
{
    std::lock_guard lock(m_lock);
    if (!m_pauseStart)
        m_pauseStart = now;
}

void CaptureTimelineClock::resume(HostTime now)
{
    std::lock_guard lock(m_lock);
    if (!m_pauseStart)
        return;
    m_accumulated = m_accumulated + std::max(now - *m_pauseStart, HostTime{});
    m_pauseStart.reset();
}

std::optional<HostTime> CaptureTimelineClock::mapped(HostTime time) const
{
    std::lock_guard lock(m_lock);
    if (m_pauseStart && time >= *m_pauseStart)
        return std::nullopt;
    return time - m_accumulated;
}

HostTime CaptureTimelineClock::mappedEnd(HostTime time) const
{
    std::lock_guard lock(m_lock);
    if (m_pauseStart && time > *m_pauseStart)
        time = *m_pauseStart;
    return time - m_accumulated;
}

double CaptureTimelineClock::elapsed(HostTime origin, HostTime now) const
{
    std::lock_guard lock(m_lock);
    const HostTime end = (m_pauseStart && *m_pauseStart < now) ? *m_pauseStart : now;
    const double seconds = (end - origin - m_accumulated).seconds();
    return (std::isnan(seconds) || seconds < 0.0) ? 0.0 : seconds;
}

} // namespace pal
