#pragma once
// A scheduler whose clock moves only when a test advances it.

#include "project/Scheduler.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace pal::testing {

class ManualScheduler final : public Scheduler {
public:
    using Duration = std::chrono::milliseconds;

    std::unique_ptr<ScheduledTask> schedule(Duration delay, std::function<void()> task) override
    {
        auto entry = std::make_shared<Entry>(Entry{m_now + delay, m_nextOrder++, std::move(task), true});
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Moves the clock forward, running every task that falls due on the way in time order.
    void advance(Duration by)
    {
        const Duration target = m_now + by;
        for (;;) {
            std::erase_if(m_entries, [](const auto& e) { return !e->alive; });
            auto next = std::min_element(m_entries.begin(), m_entries.end(), [](const auto& a, const auto& b) {
                return a->due != b->due ? a->due < b->due : a->order < b->order;
            });
            if (next == m_entries.end() || (*next)->due > target)
                break;
            auto entry = *next;
            m_entries.erase(next);
            m_now = entry->due;
            entry->alive = false;
            entry->task();
        }
        m_now = target;
    }

    Duration now() const { return m_now; }
    std::size_t pendingCount() const
    {
        return std::size_t(std::count_if(m_entries.begin(), m_entries.end(), [](const auto& e) { return e->alive; }));
    }

private:
    struct Entry {
        Duration due;
        long order;
        std::function<void()> task;
        bool alive;
    };
    class Handle final : public ScheduledTask {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    Duration m_now{0};
    long m_nextOrder = 0;
    std::vector<std::shared_ptr<Entry>> m_entries;
};

} // namespace pal::testing
