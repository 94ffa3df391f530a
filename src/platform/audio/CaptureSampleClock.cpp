#include "platform/audio/CaptureSampleClock.h"

#include <cstdlib>

namespace pal {

CaptureSampleClock::CaptureSampleClock(int sampleRate, std::int64_t driftToleranceNs, std::int64_t confirmationNs)
    : m_sampleRate(sampleRate > 0 ? sampleRate : 1)
    , m_driftToleranceNs(driftToleranceNs)
    , m_confirmationNs(confirmationNs)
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
    } else {
        const std::int64_t counted = timeAfter(m_framesSinceAnchor);
        const std::int64_t offset = measuredNs - counted;
        if (std::llabs(offset) <= m_driftToleranceNs) {
            m_disagreement.reset();
        } else if (!m_disagreement || (offset > 0) != (m_disagreement->least > 0)) {
            m_disagreement = Disagreement{counted, offset};
        } else {
            if (std::llabs(offset) < std::llabs(m_disagreement->least))
                m_disagreement->least = offset;
            if (counted - m_disagreement->sinceNs >= m_confirmationNs) {
                // Moved by no more than every measure of the stretch agrees on.
                m_anchorNs = counted + m_disagreement->least;
                m_framesSinceAnchor = 0;
                m_disagreement.reset();
                ++m_reanchorCount;
            }
        }
    }
    const std::int64_t time = timeAfter(m_framesSinceAnchor);
    m_framesSinceAnchor += frames;
    return time;
}

} // namespace pal
