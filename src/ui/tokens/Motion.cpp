#include "ui/tokens/Motion.h"

#include <QVariantAnimation>
#include <QWidget>

#include <cmath>
#include <numbers>

namespace pal {

namespace {
constexpr double settleTolerance = 0.001;
}

double springPosition(double seconds, double responseSeconds, double dampingFraction)
{
    if (seconds <= 0.0)
        return 0.0;
    if (responseSeconds <= 0.0)
        return 1.0;
    const double omega = 2.0 * std::numbers::pi / responseSeconds;
    const double zeta = std::max(dampingFraction, 0.0);
    const double t = seconds;
    if (zeta < 1.0) {
        const double omegaDamped = omega * std::sqrt(1.0 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        return 1.0 - decay * (std::cos(omegaDamped * t) + zeta * omega / omegaDamped * std::sin(omegaDamped * t));
    }
    if (zeta == 1.0)
        return 1.0 - std::exp(-omega * t) * (1.0 + omega * t);
    const double root = omega * std::sqrt(zeta * zeta - 1.0);
    const double fast = -zeta * omega - root;
    const double slow = -zeta * omega + root;
    return 1.0 - (fast * std::exp(slow * t) - slow * std::exp(fast * t)) / (fast - slow);
}

double springSettleSeconds(double responseSeconds, double dampingFraction)
{
    if (responseSeconds <= 0.0)
        return 0.0;
    const double omega = 2.0 * std::numbers::pi / responseSeconds;
    const double zeta = std::max(dampingFraction, 0.05);
    // The slowest decaying term sets the settle time; the overdamped spring decays at its slow root.
    if (zeta < 1.0) {
        // The oscillation's amplitude starts at 1 / sqrt(1 - zeta^2).
        const double amplitude = 1.0 / std::sqrt(1.0 - zeta * zeta);
        return std::log(amplitude / settleTolerance) / (zeta * omega);
    }
    const double rate = zeta == 1.0 ? omega : omega * (zeta - std::sqrt(zeta * zeta - 1.0));
    // A critically or over-damped spring carries a polynomial factor: allow it a little longer.
    return 1.5 * std::log(1.0 / settleTolerance) / rate;
}

StateAnimator::StateAnimator(QWidget* widget, const Theme::MotionToken& motion, qreal initial)
    : QObject(widget)
    , widget_(widget)
    , animation_(new QVariantAnimation(this))
    , value_(initial)
    , target_(initial)
{
    animation_->setDuration(motion.durationMs);
    animation_->setEasingCurve(motion.easing);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        value_ = v.toReal();
        if (widget_)
            widget_->update();
    });
}

void StateAnimator::animateTo(qreal target)
{
    if (target == target_)
        return;
    target_ = target;
    animation_->stop();
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->start();
}

void StateAnimator::jumpTo(qreal value)
{
    animation_->stop();
    value_ = value;
    target_ = value;
    if (widget_)
        widget_->update();
}

}  // namespace pal

// The theme's motion tokens are springs and curves, so they are made here.
namespace pal::Theme {

const MotionToken& springSnappy()
{
    static const MotionToken token = springMotion<280, 820>();
    return token;
}

const MotionToken& easeQuick()
{
    static const MotionToken token{180, QEasingCurve(QEasingCurve::InOutQuad)};
    return token;
}

}  // namespace pal::Theme
