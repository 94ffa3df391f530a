#pragma once
// Lets at most one progress value through per fifteenth of a second, never a value that isn't
// higher than the last one let through, and a completed 1.0 at once. Any thread may call it.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace pal {

class ExportProgressThrottler {
public:
    static constexpr std::uint64_t minimumIntervalNanoseconds = 66'666'667;

    // Monotonic nanoseconds; the steady clock unless a test gives its own.
    using Clock = std::function<std::uint64_t()>;
    static std::uint64_t monotonicNanoseconds();

    explicit ExportProgressThrottler(Clock clock = monotonicNanoseconds);

    // The value to publish, raised to the last one and cut to 1, or nothing.
    std::optional<double> throttle(double progress);

private:
    Clock m_clock;
    std::mutex m_lock;
    double m_lastProgress = 0;
    std::uint64_t m_lastPublicationTime = 0;
};

} // namespace pal
