#include "recording/CancellableTask.h"

#include <QCoreApplication>

namespace pal {
namespace {

class SleepAwaiter {
public:
    SleepAwaiter(Scheduler& scheduler, QObject* context, std::chrono::milliseconds delay, std::stop_token stop)
        : m_scheduler(scheduler)
        , m_context(context)
        , m_delay(delay)
        , m_stop(std::move(stop))
        , m_state(std::make_shared<State>())
    {
    }

    bool await_ready() const { return m_stop.stop_requested(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        m_state->handle = handle;
        const auto wake = [weak = std::weak_ptr(m_state), context = m_context](bool completed) {
            if (!context)
                return;
            QMetaObject::invokeMethod(
                context.data(),
                [weak, completed] {
                    const auto state = weak.lock();
                    if (!state || state->resumed)
                        return;
                    state->resumed = true;
                    state->completed = completed;
                    state->handle.resume();
                },
                Qt::QueuedConnection);
        };
        m_state->timer = m_scheduler.schedule(m_delay, [wake] { wake(true); });
        m_state->onStop.emplace(m_stop, [wake] { wake(false); });
    }

    bool await_resume() const { return m_state->completed; }

private:
    struct State {
        std::coroutine_handle<> handle;
        std::unique_ptr<ScheduledTask> timer;
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        bool resumed = false;
        bool completed = false;
    };

    Scheduler& m_scheduler;
    QPointer<QObject> m_context;
    std::chrono::milliseconds m_delay;
    std::stop_token m_stop;
    std::shared_ptr<State> m_state;
};

} // namespace

QCoro::Task<bool> sleepFor(Scheduler& scheduler, QObject* context, std::chrono::milliseconds delay, std::stop_token stop)
{
    // A named awaiter: GCC 12 destroys an awaiter made inside the co_await expression twice.
    SleepAwaiter awaiter(scheduler, context, delay, std::move(stop));
    const bool completed = co_await awaiter;
    co_return completed;
}

} // namespace pal
