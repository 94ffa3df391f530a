#include "capture/engines/MediaTime.h"

#include <ctime>

namespace pal {

MediaTime monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return MediaTime{std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec};
}

} // namespace pal
