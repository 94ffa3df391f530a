#include "editor/preview/StagePacer.h"

#include <algorithm>

namespace pal {

StagePacer::StagePacer(std::function<void()> call, QObject* parent)
    : QObject(parent)
    , m_call(std::move(call))
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { fire(); });
}

void StagePacer::setRate(double callsPerSecond)
{
    if (!(callsPerSecond > 0) || callsPerSecond == m_rate)
        return;
    m_rate = callsPerSecond;
    if (m_running) {
        // Slots count from the new rate's start.
        m_clock.restart();
        m_slot = 0;
        arm();
    }
}

void StagePacer::start()
{
    if (m_running)
        return;
    m_running = true;
    m_clock.start();
    m_slot = 0;
    arm();
}

void StagePacer::stop()
{
    m_running = false;
    m_timer.stop();
}

StagePacer::Next StagePacer::nextSlot(std::chrono::nanoseconds elapsed, std::chrono::nanoseconds period,
                                      std::int64_t lastSlot)
{
    using namespace std::chrono;
    const std::int64_t slot = std::max(lastSlot + 1, elapsed.count() / std::max<std::int64_t>(period.count(), 1) + 1);
    const nanoseconds due = period * slot - elapsed;
    return {ceil<milliseconds>(due), slot};
}

void StagePacer::arm()
{
    const auto period = std::chrono::nanoseconds(std::int64_t(1e9 / m_rate));
    const Next next = nextSlot(std::chrono::nanoseconds(m_clock.nsecsElapsed()), period, m_slot);
    m_slot = next.slot;
    m_timer.start(next.wait);
}

void StagePacer::fire()
{
    if (!m_running)
        return;
    m_call();
    // The call may have stopped the pace.
    if (m_running)
        arm();
}

} // namespace pal
