#include "platform/audio/CaptureSampleClock.h"

#include <cstdlib>

namespace pal {

CaptureSampleClock::CaptureSampleClock(int sampleRate, std::int64_t driftToleranceNs)
    : m_sampleRate(sampleRate > 0 ? sampleRate : 1)
    , m_driftToleranceNs(driftToleranceNs)
{
}

std::int64_t CaptureSampleClock::timeAfter(std::int64_t frames) const
{
    // Whole seconds apart so that hours of frames never overflow.
    const std::int64_t seconds = frames / m_sampleRate;
    const std::int64_t rest = frames % m_sampleRate;
    return *m_anchorNs + seconds * 1'000'000'000 + rest * 1'000'000'000 / m_sampleRate;
}

std::int64_t CaptureSampleClock::stamp(std::int64_t measuredNs, std::int64_t frames)
{
    if (!m_anchorNs) {
        m_anchorNs = measuredNs;
        m_framesSinceAnchor = 0;
    } else if (std::llabs(timeAfter(m_framesSinceAnchor) - measuredNs) > m_driftToleranceNs) {
        m_anchorNs = measuredNs;
        m_framesSinceAnchor = 0;
        ++m_reanchorCount;
    }
    const std::int64_t time = timeAfter(m_framesSinceAnchor);
    m_framesSinceAnchor += frames;
    return time;
}

} // namespace pal
