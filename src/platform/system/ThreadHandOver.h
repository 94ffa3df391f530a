#pragma once
// Work handed to the thread pool, and calls handed back to the main thread, in a way ThreadSanitizer
// can follow.
//
// Qt passes pool jobs and queued calls between threads under its own locks. Debian's Qt is not built
// for the sanitiser, so it sees none of those locks and reports the data that travels with the job or
// the call as a race. Here the job and the call travel in objects of our own: the handing thread marks
// the object released after its last write, the receiving thread marks it acquired before its first
// read, which is the order Qt's lock already gives. In other builds the marks are empty.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QRunnable>
#include <QThreadPool>

#include <functional>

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

class Job final : public QRunnable {
public:
    explicit Job(std::function<void()> work) : m_work(std::move(work)) {}
    void run() override
    {
        markAcquired(this);
        m_work();
    }

private:
    std::function<void()> m_work;
};

class Call final : public QEvent {
public:
    explicit Call(std::function<void()> call) : QEvent(eventType()), m_call(std::move(call)) {}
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
        if (event->type() != Call::eventType())
            return QObject::event(event);
        static_cast<Call*>(event)->run();
        return true;
    }
};

} // namespace handover

// Runs `work` on the global thread pool.
inline void startOnThreadPool(std::function<void()> work)
{
    auto* job = new handover::Job(std::move(work));
    handover::markReleased(job);
    QThreadPool::globalInstance()->start(job);
}

// Runs `call` later on the thread of `receiver`, unless the receiver is gone by then; any thread.
inline void postTo(handover::CallReceiver* receiver, std::function<void()> call)
{
    auto* event = new handover::Call(std::move(call));
    handover::markReleased(event);
    QCoreApplication::postEvent(receiver, event);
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
