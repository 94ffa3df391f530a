#include "project/CameraSettings.h"

#include "project/JsonCoding.h"

#include <cmath>

namespace pal {

namespace {

// The bubble's edge keeps a 4% margin to the canvas edge.
constexpr double nearEdgeFraction = 0.04;
constexpr double farEdgeFraction = 0.96;
constexpr double matchTolerance = 0.01;

} // namespace

CameraSettings CameraSettings::defaultSettings()
{
    CameraSettings camera;
    // Stored as literals so that every build writes the same bits into new projects.
    camera.centerY = camera.shape == CameraShape::rectangle ? 0.85 : 0.7644444444444445;
    return camera;
}

void readJson(const Json& j, CameraSettings& out)
{
    const JsonObjectReader r(j);
    out.enabled = r.required<bool>("enabled");
    out.mirrored = r.required<bool>("mirrored");
    out.shape = r.required<CameraShape>("shape");
    out.centerX = r.required<double>("centerX");
    out.centerY = r.required<double>("centerY");
    out.sizeFraction = r.required<double>("sizeFraction");
    out.cornerRadius = r.required<double>("cornerRadius");
    out.shadowEnabled = r.required<bool>("shadowEnabled");
    out.automaticFullScreenEnabled = r.required<bool>("automaticFullScreenEnabled");
    out.shrinksDuringZoom = r.required<bool>("shrinksDuringZoom");
    out.zoomShrinkFactor = r.required<double>("zoomShrinkFactor");
    out.isDetached = r.required<bool>("isDetached");
}

Json writeJson(const CameraSettings& c)
{
    return JsonObjectWriter()
        .required("enabled", c.enabled)
        .required("mirrored", c.mirrored)
        .required("shape", c.shape)
        .required("centerX", c.centerX)
        .required("centerY", c.centerY)
        .required("sizeFraction", c.sizeFraction)
        .required("cornerRadius", c.cornerRadius)
        .required("shadowEnabled", c.shadowEnabled)
        .required("automaticFullScreenEnabled", c.automaticFullScreenEnabled)
        .required("shrinksDuringZoom", c.shrinksDuringZoom)
        .required("zoomShrinkFactor", c.zoomShrinkFactor)
        .required("isDetached", c.isDetached)
        .take();
}

QPointF cameraCenter(CameraPosition position, CameraShape shape, double sizeFraction, double canvasAspectRatio)
{
    const double halfWidth = sizeFraction * 0.5;
    const double halfHeight = cameraHeightFraction(shape, sizeFraction, canvasAspectRatio) * 0.5;
    const double left = nearEdgeFraction + halfWidth;
    const double right = farEdgeFraction - halfWidth;
    const double top = nearEdgeFraction + halfHeight;
    const double bottom = farEdgeFraction - halfHeight;
    constexpr double middle = 0.5;

    switch (position) {
    case CameraPosition::topLeft: return {left, top};
    case CameraPosition::topCenter: return {middle, top};
    case CameraPosition::topRight: return {right, top};
    case CameraPosition::centerLeft: return {left, middle};
    case CameraPosition::center: return {middle, middle};
    case CameraPosition::centerRight: return {right, middle};
    case CameraPosition::bottomLeft: return {left, bottom};
    case CameraPosition::bottomCenter: return {middle, bottom};
    case CameraPosition::bottomRight: return {right, bottom};
    }
    return {middle, middle};
}

std::optional<CameraPosition> matchingCameraPosition(double centerX, double centerY, CameraShape shape,
                                                     double sizeFraction, double canvasAspectRatio)
{
    for (const CameraPosition position : allCases<CameraPosition>()) {
        const QPointF anchor = cameraCenter(position, shape, sizeFraction, canvasAspectRatio);
        if (std::abs(anchor.x() - centerX) < matchTolerance && std::abs(anchor.y() - centerY) < matchTolerance)
            return position;
    }
    return std::nullopt;
}

} // namespace pal
