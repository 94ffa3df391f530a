#include "recorder/Pulse.h"

#include <QEasingCurve>
#include <QWidget>

#include <cmath>

namespace pal {
namespace {
constexpr double swingSeconds = 1.15;
constexpr int stepMilliseconds = 33;
} // namespace

Pulse::Pulse(QWidget* target) : QObject(target)
{
    m_timer.setInterval(stepMilliseconds);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, target, qOverload<>(&QWidget::update));
}

void Pulse::start()
{
    if (isRunning())
        return;
    m_clock.start();
    m_timer.start();
}

void Pulse::stop()
{
    m_timer.stop();
}

double Pulse::level() const
{
    if (!isRunning())
        return 0;
    // Out and back: the second half of each cycle folds onto the first.
    double phase = std::fmod(m_clock.elapsed() / 1000.0 / swingSeconds, 2.0);
    phase = phase > 1.0 ? 2.0 - phase : phase;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(phase);
}

} // namespace pal
