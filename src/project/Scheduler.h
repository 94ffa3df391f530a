#pragma once
// Delayed work on the main thread behind a small interface, so that debounced behaviour runs on
// Qt timers in the application and on a clock that tests advance by hand.

#include <chrono>
#include <functional>
#include <memory>

namespace pal {

// A pending task; destroying the handle cancels it.
class ScheduledTask {
public:
    virtual ~ScheduledTask() = default;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `task` on the calling thread's event loop after `delay`, unless the handle is gone first.
    virtual std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// The application's scheduler: single-shot precise Qt timers on the monotonic clock.
Scheduler& mainThreadScheduler();

} // namespace pal
