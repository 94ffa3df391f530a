#include "project/Scheduler.h"

#include <QTimer>

namespace pal {
namespace {

class TimerTask final : public ScheduledTask {
public:
    TimerTask(std::chrono::milliseconds delay, std::function<void()> task)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [task = std::move(task)] { task(); });
        m_timer.start(delay);
    }

private:
    QTimer m_timer; // stopped and disconnected with the handle
};

class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledTask> schedule(std::chrono::milliseconds delay, std::function<void()> task) override
    {
        return std::make_unique<TimerTask>(delay, std::move(task));
    }
};

} // namespace

Scheduler& mainThreadScheduler()
{
    static QtScheduler scheduler;
    return scheduler;
}

} // namespace pal
