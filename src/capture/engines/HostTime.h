#pragma once
// Times of the recording's host clock: nanoseconds of CLOCK_MONOTONIC, the clock that stamps every
// captured frame, sound chunk, pointer sample and key press. An invalid time is an empty optional.

#include <compare>
#include <cstdint>
#include <functional>

namespace pal {

struct HostTime {
    std::int64_t nanoseconds = 0;

    static constexpr HostTime fromSeconds(double seconds) { return HostTime{std::int64_t(seconds * 1e9)}; }
    constexpr double seconds() const { return double(nanoseconds) / 1e9; }

    friend constexpr HostTime operator+(HostTime a, HostTime b) { return HostTime{a.nanoseconds + b.nanoseconds}; }
    friend constexpr HostTime operator-(HostTime a, HostTime b) { return HostTime{a.nanoseconds - b.nanoseconds}; }
    auto operator<=>(const HostTime&) const = default;
};

// Reads CLOCK_MONOTONIC.
HostTime monotonicNow();

// Where "now" comes from: the monotonic clock in the product, a hand-moved time in tests.
using HostTimeSource = std::function<HostTime()>;

} // namespace pal
