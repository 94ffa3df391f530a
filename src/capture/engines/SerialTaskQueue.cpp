#include "capture/engines/SerialTaskQueue.h"

#include <future>

#include <pthread.h>

namespace pal {

SerialTaskQueue::SerialTaskQueue(std::string label) : m_label(std::move(label))
{
    m_thread = std::thread([this] { run(); });
    // Thread names are limited to 15 bytes; keep the label's last part ("videoWriter").
    const auto dot = m_label.rfind('.');
    const std::string shortName = (dot == std::string::npos ? m_label : m_label.substr(dot + 1)).substr(0, 15);
    pthread_setname_np(m_thread.native_handle(), shortName.c_str());
}

SerialTaskQueue::~SerialTaskQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SerialTaskQueue::async(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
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

void SerialTaskQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty())
                return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace pal
