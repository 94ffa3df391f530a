#pragma once
// One worker thread that runs submitted tasks one at a time, in submission order. The engines' state
// lives on such a queue and is touched by no other thread.

#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace pal {

class SerialTaskQueue {
public:
    explicit SerialTaskQueue(std::string label);
    // Everything already submitted still runs. From another thread this waits for it; from a task of
    // this queue (a completion releasing its owner) the thread finishes the work on its own and ends.
    ~SerialTaskQueue();
    SerialTaskQueue(const SerialTaskQueue&) = delete;
    SerialTaskQueue& operator=(const SerialTaskQueue&) = delete;

    const std::string& label() const { return m_label; }
    void async(std::function<void()> task);
    // Runs the task on the queue and waits for it; from the queue's own thread it runs at once.
    void sync(const std::function<void()>& task);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

private:
    struct Tasks;

    std::string m_label;
    // Shared with the thread, which may outlive this object.
    std::shared_ptr<Tasks> m_tasks;
    std::thread m_thread;
};

} // namespace pal
