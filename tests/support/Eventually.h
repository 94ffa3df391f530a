#pragma once
// Waiting, without an event loop, for something another thread makes happen.

#include <chrono>
#include <thread>

namespace pal::testing {

// Checks the condition every few milliseconds until it holds or the time is up; says whether it held.
template <class Predicate>
bool eventually(Predicate done, std::chrono::milliseconds timeout = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace pal::testing
