#pragma once
// Wall-clock timing for the plain benchmark programs: the median of several runs.

#include <algorithm>
#include <chrono>
#include <type_traits>
#include <vector>

namespace pal::bench {

// Runs `work` `repeats` times (passing the run's index when it takes one) and returns the median
// duration in seconds.
template <class F>
double medianSeconds(int repeats, F&& work)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> times;
    times.reserve(std::size_t(repeats));
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        if constexpr (std::is_invocable_v<F&, int>)
            work(r);
        else
            work();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times.empty() ? 0.0 : times[times.size() / 2];
}

} // namespace pal::bench
