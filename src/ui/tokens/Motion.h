#pragma once

#include <QObject>
#include <QPointer>

#include "ui/tokens/Theme.h"

class QVariantAnimation;
class QWidget;

namespace pal {

// Position of a unit spring let go at rest at 0 towards 1, `seconds` after release.
// `responseSeconds` is the period of the undamped spring; damping 1 is critical.
double springPosition(double seconds, double responseSeconds, double dampingFraction);

// Time after which the spring stays within 0.1 % of its target.
double springSettleSeconds(double responseSeconds, double dampingFraction);

// The spring as an easing curve over its settle time. QEasingCurve takes a plain function
// pointer, so the parameters are template arguments (milliseconds and thousandths).
template <int ResponseMs, int DampingPermille>
qreal springEasing(qreal progress)
{
    if (progress >= 1.0)
        return 1.0;
    const double response = ResponseMs / 1000.0;
    const double damping = DampingPermille / 1000.0;
    return springPosition(progress * springSettleSeconds(response, damping), response, damping);
}

template <int ResponseMs, int DampingPermille>
Theme::MotionToken springMotion()
{
    const double settle = springSettleSeconds(ResponseMs / 1000.0, DampingPermille / 1000.0);
    QEasingCurve curve;
    curve.setCustomType(&springEasing<ResponseMs, DampingPermille>);
    return {static_cast<int>(settle * 1000.0 + 0.5), curve};
}

// One animated state value of a widget (a press or hover amount, a knob scale): it moves
// towards its target with a motion token and repaints the widget on every step.
class StateAnimator : public QObject {
public:
    StateAnimator(QWidget* widget, const Theme::MotionToken& motion, qreal initial = 0.0);

    qreal value() const { return value_; }
    qreal target() const { return target_; }
    // Starts a new animation from the current value unless the target is already set.
    void animateTo(qreal target);
    // Sets the value without animation.
    void jumpTo(qreal value);

private:
    QPointer<QWidget> widget_;
    QVariantAnimation* animation_;
    qreal value_;
    qreal target_;
};

}  // namespace pal
