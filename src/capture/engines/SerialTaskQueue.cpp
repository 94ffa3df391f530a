#include "capture/engines/SerialTaskQueue.h"

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>

#include <pthread.h>

namespace pal {

struct SerialTaskQueue::Tasks {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queued;
    bool stopping = false;

    void run()
    {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stopping || !queued.empty(); });
                if (queued.empty())
                    return;
                task = std::move(queued.front());
                queued.pop_front();
            }
            task();
        }
    }
};

SerialTaskQueue::SerialTaskQueue(std::string label) : m_label(std::move(label)), m_tasks(std::make_shared<Tasks>())
{
    m_thread = std::thread([tasks = m_tasks] { tasks->run(); });
    // Thread names are limited to 15 bytes; keep the label's last part ("videoWriter").
    const auto dot = m_label.rfind('.');
    const std::string shortName = (dot == std::string::npos ? m_label : m_label.substr(dot + 1)).substr(0, 15);
    pthread_setname_np(m_thread.native_handle(), shortName.c_str());
}

SerialTaskQueue::~SerialTaskQueue()
{
    {
        std::lock_guard lock(m_tasks->mutex);
        m_tasks->stopping = true;
    }
    m_tasks->wake.notify_one();
    // A thread can't wait for itself: when a task releases the queue, the thread goes on alone,
    // holding the task list, and ends once it is empty.
    if (isCurrent())
        m_thread.detach();
    else
        m_thread.join();
}

void SerialTaskQueue::async(std::function<void()> task)
{
    // Once queued, the task may run and release this queue on its thread before the wake-up below:
    // from there on only the task list is used, held here.
    const std::shared_ptr<Tasks> tasks = m_tasks;
    {
        std::lock_guard lock(tasks->mutex);
        tasks->queued.push_back(std::move(task));
    }
    tasks->wake.notify_one();
}

void SerialTaskQueue::sync(const std::function<void()>& task)
{
    if (isCurrent()) {
        task();
        return;
    }
    std::promise<void> done;
    async([&] {
        task();
        done.set_value();
    });
    done.get_future().wait();
}

} // namespace pal
