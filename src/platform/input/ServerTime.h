#pragma once
// Input events of an X server carry the server's millisecond clock, which on Linux is the monotonic
// clock cut to 32 bits: the moment a key or button went down, however late the event is read.

#include <cstdint>

namespace pal {

// The CLOCK_MONOTONIC nanoseconds of a server stamp, given when the event was read. A stamp that
// doesn't fit the last couple of seconds before the read (another clock) gives way to the read time.
std::int64_t monotonicTimeOfServerStamp(std::uint32_t serverMilliseconds, std::int64_t readAtNs);

} // namespace pal
