#include "features/zoomcursor/cursor/CursorSmoother.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// In drawing units.
constexpr double cursorMinimumStep = 0.35;
constexpr double cursorFreeMovement = 10; // the first units of movement give no blur
constexpr double cursorMinimumStrength = 0.05;

} // namespace

ZoomMotionBlurEffect CursorSmoother::motionBlurEffect(QPointF position, QPointF trailPosition, double motionIntensity,
                                                       double trailOpacity, double cursorSize)
{
    const double dx = position.x() - trailPosition.x();
    const double dy = position.y() - trailPosition.y();
    const double d = std::hypot(dx, dy);
    const double m = std::isnan(motionIntensity) ? 0 : std::clamp(motionIntensity, 0.0, 1.0);
    if (!(d > cursorMinimumStep) || !(m > 0))
        return ZoomMotionBlurEffect::none();
    const double k = (0.78 * m + 0.22) * std::max(d - cursorFreeMovement, 0.0);
    if (!(k > cursorMinimumStrength))
        return ZoomMotionBlurEffect::none();
    const double sizeFactor = std::pow(std::isfinite(cursorSize) && cursorSize > 0.5 ? cursorSize : 0.5, 0.25);
    const double knee = 3.1 * sizeFactor;
    const double cap = 4.0 * sizeFactor;
    const double range = cap - knee;
    const double r = k <= knee ? k : std::min(knee + range * (1 - std::exp(-(k - knee) / range)), cap);
    const double v = std::clamp((k - 6) * 0.25, 0.0, 1.0);
    const double fadeIn = v * v * (3 - 2 * v);
    const double saturation = std::clamp((r - knee) / range, 0.0, 1.0);
    const double echoDistance = r * (0.75 + 0.65 * fadeIn - 0.1 * saturation);
    const double opacity = trailOpacity * 4.8 * fadeIn;
    const double echoOpacity = opacity > 0 ? std::min(opacity, 1.0) : 0;
    if (!std::isfinite(d)) {
        // A step past the double range: the blur is at its cap, and halved coordinates give the direction.
        const double hx = position.x() / 2 - trailPosition.x() / 2;
        const double hy = position.y() / 2 - trailPosition.y() / 2;
        const double h = std::hypot(hx, hy);
        return {r, std::atan2(-hy, hx), QPointF(-hx / h * echoDistance, hy / h * echoDistance), echoOpacity};
    }
    return {r, std::atan2(-dy, dx), QPointF(-dx / d * echoDistance, dy / d * echoDistance), echoOpacity};
}

} // namespace pal
