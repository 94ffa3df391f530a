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
    const Pause closed{*m_pauseStart, std::max(now, *m_pauseStart)};
    m_pauseStart.reset();
    if (closed.end == closed.start)
        return;
    m_pauses.push_back(closed);
    m_accumulated = m_accumulated + (closed.end - closed.start);
}

HostTime CaptureTimelineClock::pausedBefore(HostTime time) const
{
    HostTime shift;
    for (const Pause& pause : m_pauses)
        if (pause.end <= time)
            shift = shift + (pause.end - pause.start);
    return shift;
}

bool CaptureTimelineClock::inPause(HostTime earliest, HostTime latest) const
{
    if (m_pauseStart && latest >= *m_pauseStart)
        return true;
    return std::ranges::any_of(m_pauses, [&](const Pause& pause) { return earliest < pause.end && pause.start <= latest; });
}

std::optional<HostTime> CaptureTimelineClock::mapped(HostTime time) const
{
    return mappedSpan(time, time);
}

std::optional<HostTime> CaptureTimelineClock::mappedSpan(HostTime earliest, HostTime latest) const
{
    std::lock_guard lock(m_lock);
    if (inPause(earliest, latest))
        return std::nullopt;
    return latest - pausedBefore(latest);
}

HostTime CaptureTimelineClock::mappedEnd(HostTime time) const
{
    std::lock_guard lock(m_lock);
    if (m_pauseStart && time > *m_pauseStart)
        time = *m_pauseStart;
    for (const Pause& pause : m_pauses)
        if (time > pause.start && time < pause.end)
            time = pause.start;
    return time - pausedBefore(time);
}

double CaptureTimelineClock::elapsed(HostTime origin, HostTime now) const
{
    std::lock_guard lock(m_lock);
    const HostTime end = (m_pauseStart && *m_pauseStart < now) ? *m_pauseStart : now;
    const double seconds = (end - origin - m_accumulated).seconds();
    return (std::isnan(seconds) || seconds < 0.0) ? 0.0 : seconds;
}

} // namespace pal
