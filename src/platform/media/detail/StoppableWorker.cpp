#include "platform/media/detail/StoppableWorker.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace pal::media_detail {

struct StoppableWorker::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;
    bool running = false; // taken by the thread and not finished yet
    bool ending = false;
    std::uint64_t finishedJobs = 0;
    std::thread thread;

    void work()
    {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return ending || job; });
            if (!job)
                return;
            std::function<void()> current = std::move(job);
            job = nullptr;
            running = true;
            lock.unlock();
            current();
            current = nullptr; // what the job owns goes with it, here
            lock.lock();
            running = false;
            ++finishedJobs;
            changed.notify_all();
        }
    }
};

StoppableWorker::StoppableWorker() : m_shared(std::make_shared<Shared>())
{
    m_shared->thread = std::thread([shared = m_shared] { shared->work(); });
}

StoppableWorker::~StoppableWorker()
{
    std::unique_lock lock(m_shared->mutex);
    m_shared->ending = true;
    const bool busy = m_shared->running || m_shared->job;
    m_shared->changed.notify_all();
    lock.unlock();
    if (busy)
        m_shared->thread.detach();
    else
        m_shared->thread.join();
}

bool StoppableWorker::runErased(const std::stop_token& stop, std::function<void()> job)
{
    // Made before the lock is taken: a stop that is already there runs the callback at once, here.
    const std::stop_callback wakeOnStop(stop, [shared = m_shared.get()] {
        std::lock_guard guard(shared->mutex);
        shared->changed.notify_all();
    });
    std::unique_lock lock(m_shared->mutex);
    // A job cut off earlier may still be running; nothing waits behind it.
    if (stop.stop_requested() || m_shared->running || m_shared->job)
        return false;
    const std::uint64_t target = m_shared->finishedJobs + 1;
    m_shared->job = std::move(job);
    m_shared->changed.notify_all();
    m_shared->changed.wait(lock, [&] { return m_shared->finishedJobs >= target || stop.stop_requested(); });
    return m_shared->finishedJobs >= target;
}

} // namespace pal::media_detail
