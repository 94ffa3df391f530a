#pragma once
// Work handed to a pool of worker threads, and calls handed back to a thread's event loop, in a way
// ThreadSanitizer can follow.
//
// Debian's Qt is not built for the sanitiser, so it sees none of Qt's own locks: Qt's thread pool
// grows and shrinks its job queue on one pool thread after another, and a posted event travels
// under the receiving thread's lock, both with nothing the sanitiser counts as ordering them. The
// pool here is made of plain threads, a std::mutex and a condition variable, which it sees. A call
// travels in an event of our own: the posting thread marks it released after its last write and the
// receiving thread marks it acquired before its first read; and the posting is bracketed by marks
// on the receiving thread that stand for Qt's lock of its event list. In other builds the marks are
// empty.

#include "platform/system/UsableProcessors.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <pthread.h>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace pal {

namespace handover {

inline void markReleased([[maybe_unused]] void* object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_release(object);
#endif
}

inline void markAcquired([[maybe_unused]] void* object)
{
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(object);
#endif
}

// Threads that run jobs in the order they came, as many at once as the process may use processors.
// Threads start when jobs wait and none is free, and stay for later jobs; at exit the jobs still
// queued run and every thread is joined.
class WorkerPool {
public:
    static WorkerPool& instance()
    {
        static WorkerPool pool;
        return pool;
    }

    void start(std::function<void()> work)
    {
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(work));
            if (m_jobs.size() > m_waiting && m_threads.size() < m_threadLimit)
                m_threads.emplace_back([this] { serve(); });
        }
        m_wake.notify_one();
    }

    ~WorkerPool()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    WorkerPool() : m_threadLimit(std::size_t(usableProcessorCount())) {}

    void serve()
    {
        pthread_setname_np(pthread_self(), "pal worker");
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_waiting;
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            --m_waiting;
            if (m_jobs.empty())
                return; // stopping, and nothing left to run
            std::function<void()> work = std::move(m_jobs.front());
            m_jobs.pop_front();
            lock.unlock();
            work();
            work = nullptr; // what the job holds is let go outside the lock
            lock.lock();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::vector<std::thread> m_threads;
    std::size_t m_waiting = 0;
    const std::size_t m_threadLimit;
    bool m_stopping = false;
};

class Call final : public QEvent {
public:
    explicit Call(std::function<void()> call) : QEvent(eventType()), m_call(std::move(call)) {}
    // Also when it is never delivered: the receiver's thread drops it at its end.
    ~Call() override { markAcquired(this); }
    static QEvent::Type eventType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    void run() { m_call(); }

private:
    std::function<void()> m_call;
};

class CallReceiver final : public QObject {
public:
    bool event(QEvent* event) override
    {
        // Before anything of the event is read, its type included: our calls are all it receives.
        markAcquired(event);
        markAcquired(thread());
        if (event->type() != Call::eventType())
            return QObject::event(event);
        static_cast<Call*>(event)->run();
        return true;
    }
};

} // namespace handover

// Runs `work` on a thread of the program's worker pool.
inline void startOnThreadPool(std::function<void()> work)
{
    handover::WorkerPool::instance().start(std::move(work));
}

// Runs `call` later on the thread of `receiver`, unless the receiver is gone by then; any thread.
inline void postTo(handover::CallReceiver* receiver, std::function<void()> call)
{
    auto* event = new handover::Call(std::move(call));
    handover::markReleased(event);
    // Qt grows and moves the receiving thread's event list on whichever thread posts, under its lock.
    QThread* const receiving = receiver->thread();
    handover::markAcquired(receiving);
    QCoreApplication::postEvent(receiver, event);
    handover::markReleased(receiving);
}

// Runs `call` later on the main thread's event loop; any thread. A call made while the application
// object is gone (a pool job that ends while the application is ending) or still waiting when it ends
// is dropped.
inline void postToMainThread(std::function<void()> call)
{
    const auto* application = QCoreApplication::instance();
    if (!application)
        return;
    static handover::CallReceiver* const receiver = [application] {
        auto* made = new handover::CallReceiver;
        made->moveToThread(application->thread());
        return made;
    }();
    postTo(receiver, std::move(call));
}

} // namespace pal
