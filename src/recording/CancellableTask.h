#pragma once
// The coordinator's background work on the main thread: coroutines that can be told to stop and
// that several others can wait for, and a sleep on a replaceable scheduler that a stop cuts short.

#include "project/Scheduler.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <vector>

namespace pal {

template <class T>
class CancellableTask : public std::enable_shared_from_this<CancellableTask<T>> {
    struct Private {};

public:
    using Body = std::function<QCoro::Task<T>(std::stop_token)>;

    explicit CancellableTask(Private) {}

    // Runs `body` at once, up to its first wait. The body must not touch anything it doesn't own once
    // it has seen a stop.
    static std::shared_ptr<CancellableTask> start(const Body& body)
    {
        auto task = std::make_shared<CancellableTask>(Private{});
        run(task, body(task->m_stop.get_token()));
        return task;
    }

    void cancel() { m_stop.request_stop(); }
    bool isCancelled() const { return m_stop.stop_requested(); }
    bool isFinished() const { return m_finished; }

    // Waits for the body's end and gives each waiter its value.
    QCoro::Task<T> result()
    {
        auto self = this->shared_from_this();
        if (!self->m_finished)
            co_await Waiter{self.get()};
        if constexpr (!std::is_void_v<T>)
            co_return *self->m_value;
    }

private:
    struct Waiter {
        CancellableTask* task;
        bool await_ready() const noexcept { return task->m_finished; }
        void await_suspend(std::coroutine_handle<> handle) { task->m_waiters.push_back(handle); }
        void await_resume() const noexcept {}
    };

    // Detached: its frame keeps the task alive until the body has ended and every waiter has run.
    static QCoro::Task<> run(std::shared_ptr<CancellableTask> self, QCoro::Task<T> body)
    {
        if constexpr (std::is_void_v<T>) {
            co_await body;
        } else {
            auto value = co_await body;
            self->m_value.emplace(std::move(value));
        }
        self->m_finished = true;
        for (const auto waiter : std::exchange(self->m_waiters, {}))
            waiter.resume();
    }

    std::stop_source m_stop;
    bool m_finished = false;
    std::vector<std::coroutine_handle<>> m_waiters;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> m_value;
};

// Waits `delay` on `scheduler`; true when the whole delay passed, false when `stop` was requested
// first (or already). The coroutine always resumes from the event loop, never inside the call that
// requested the stop, and never once `context` is gone.
QCoro::Task<bool> sleepFor(Scheduler& scheduler, QObject* context, std::chrono::milliseconds delay, std::stop_token stop);

} // namespace pal
