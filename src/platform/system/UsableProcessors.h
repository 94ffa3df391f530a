#pragma once
// How many processors this process may run on (taskset, cgroups), not how many the machine has:
// threads beyond them only wait for one.

#include <algorithm>
#include <thread>

#include <sched.h>

namespace pal {

inline int usableProcessorCount()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return CPU_COUNT(&allowed);
    return std::max(1, int(std::thread::hardware_concurrency()));
}

} // namespace pal
