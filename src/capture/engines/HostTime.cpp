#include "capture/engines/HostTime.h"

#include <ctime>

namespace pal {

HostTime monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return HostTime{std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec};
}

} // namespace pal
