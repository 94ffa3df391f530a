#pragma once
// Wakes a capture thread on absolute CLOCK_MONOTONIC deadlines, one period apart, so a late wake-up
// never shifts the deadlines after it. The thread also wakes when a descriptor it watches (its
// display connection) becomes readable, or when another thread asks it to stop.

#include <cstdint>
#include <expected>
#include <string>

namespace pal {

class FrameTicker {
public:
    struct Wake {
        std::int64_t deadlinesPassed = 0; // deadlines since the last wait; more than 1 means some were missed
        bool watchedReadable = false;
        bool stopRequested = false;
    };

    // The first deadline is now.
    static std::expected<FrameTicker, std::string> create(std::int64_t periodNs);

    FrameTicker(FrameTicker&& other) noexcept;
    FrameTicker& operator=(FrameTicker&&) = delete;
    ~FrameTicker();

    // Blocks until at least one of: a deadline, the watched descriptor readable (when not negative), a stop.
    Wake wait(int watchedDescriptor);
    // From any thread; the waiting thread returns with stopRequested.
    void requestStop();

private:
    FrameTicker(int timer, int wake) : m_timer(timer), m_wake(wake) {}
    int m_timer = -1;
    int m_wake = -1;
};

// CLOCK_MONOTONIC in nanoseconds.
std::int64_t monotonicNanoseconds();

} // namespace pal
