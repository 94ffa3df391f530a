#include "recorder/Pulse.h"

#include <QEasingCurve>
#include <QVariantAnimation>
#include <QWidget>

namespace pal {
namespace {
constexpr int swingMs = 1150;
}

QVariantAnimation* makePulseAnimation(QWidget* target)
{
    // One loop runs out and back; pulseLevel folds the second half onto the first.
    auto* pulse = new QVariantAnimation(target);
    pulse->setStartValue(0.0);
    pulse->setEndValue(2.0);
    pulse->setDuration(2 * swingMs);
    pulse->setLoopCount(-1);
    QObject::connect(pulse, &QVariantAnimation::valueChanged, target, [target] { target->update(); });
    return pulse;
}

double pulseLevel(const QVariantAnimation& pulse)
{
    double swing = pulse.currentValue().toDouble();
    swing = swing > 1.0 ? 2.0 - swing : swing;
    return QEasingCurve(QEasingCurve::InOutSine).valueForProgress(swing);
}

} // namespace pal
