#pragma once
// One worker thread that runs submitted tasks one at a time, in submission order. The engines' state
// lives on such a queue and is touched by no other thread.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace pal {

class SerialTaskQueue {
public:
    explicit SerialTaskQueue(std::string label);
    // Runs what is still queued, then ends the thread.
    ~SerialTaskQueue();
    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(std::function<void()> task);
    // Runs the task on the queue and waits for it; from the queue's own thread it runs at once.
    void sync(const std::function<void()>& task);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    void run();

    std::string m_label;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace pal
