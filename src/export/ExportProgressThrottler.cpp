#include "export/ExportProgressThrottler.h"

#include <algorithm>
#include <chrono>

namespace pal {

std::uint64_t ExportProgressThrottler::monotonicNanoseconds()
{
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

ExportProgressThrottler::ExportProgressThrottler(Clock clock) : m_clock(std::move(clock))
{
    m_lastPublicationTime = m_clock();
}

std::optional<double> ExportProgressThrottler::throttle(double progress)
{
    const std::scoped_lock lock(m_lock);
    // NaN would pass no comparison; it is no progress.
    const double value = std::min(std::max(m_lastProgress, progress == progress ? progress : 0.0), 1.0);
    const std::uint64_t now = m_clock();
    if (value > m_lastProgress && (value >= 1.0 || now - m_lastPublicationTime >= minimumIntervalNanoseconds)) {
        m_lastProgress = value;
        m_lastPublicationTime = now;
        return value;
    }
    return std::nullopt;
}

} // namespace pal
