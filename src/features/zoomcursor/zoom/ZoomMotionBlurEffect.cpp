#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"

#include "project/ScreenProjection.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double referenceCanvasHeight = 1080.0;

// Zoom blur, in units of the 1080-high reference canvas.
constexpr double zoomScaleFloor = 1.0001;
constexpr double zoomDeadZone = 0.9;   // displacement per step that gives no blur
constexpr double zoomRampWidth = 1.5;  // from the dead zone to full strength
constexpr double zoomRadiusCap = 96;
constexpr double zoomRadiusFloor = 0.1;
constexpr double zoomEchoDistanceShare = 1.25;
constexpr double zoomEchoOpacity = 0.32;

} // namespace

ZoomMotionBlurEffect ZoomMotionBlurEffect::forZoom(const ZoomState& zoomState, const ZoomMotionBlurSample& sample,
                                                   const ScreenMotionPose& screenMotionPose, const QRectF& screenFrame,
                                                   QSizeF canvasSize, const CropRegion& cropRegion)
{
    const double s = zoomState.scale;
    const double intensity = sample.intensity;
    const ZoomState& previous = sample.previousZoomState;
    const double w = canvasSize.width();
    const double h = canvasSize.height();
    if (!(intensity > 0) || !(s > zoomScaleFloor) || zoomState.centerSpace != previous.centerSpace || !(w > 0)
        || !(h > 0))
        return none();

    auto placed = [&](const ZoomState& state) {
        const QPointF p = state.centerPoint(screenFrame, canvasSize, cropRegion);
        if (state.centerSpace != ZoomCenterSpace::source)
            return p;
        return projectedPoint(screenMotionPose, p, screenFrame, canvasSize);
    };
    const QPointF p1 = placed(zoomState);
    const QPointF p0 = placed(previous);
    // Magnifying by s about a centre that moved by delta moves the picture by (1 - s) * delta.
    const double dx = (1 - s) * (p1.x() - p0.x());
    const double dy = (1 - s) * (p1.y() - p0.y());
    const double d = std::hypot(dx, dy);

    const double k = h / referenceCanvasHeight;
    const double a = std::clamp((d / std::max(k, 0.0001) - zoomDeadZone) / zoomRampWidth, 0.0, 1.0);
    const double e = a * a * (3 - 2 * a);
    if (!(e > 0))
        return none();
    const double j = std::min(intensity, 1.0);
    const double r = std::min(zoomRadiusCap * k, (0.2 * j + 3 * j * j) * d * e);
    if (!(r > zoomRadiusFloor))
        return none();
    const double echo = zoomEchoDistanceShare * r;
    return {r, std::atan2(-dy, dx), QPointF(dx / d * echo, -dy / d * echo), e * zoomEchoOpacity * std::pow(j, 1.1)};
}

} // namespace pal
