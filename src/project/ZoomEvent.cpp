#include "project/ZoomEvent.h"

#include "project/JsonCoding.h"
#include "project/Limited.h"

namespace pal {

ZoomCenterSpace ZoomEvent::effectiveCenterSpace() const
{
    const ZoomTrackingMode mode = effectiveTrackingMode();
    if (mode == ZoomTrackingMode::cursor || mode == ZoomTrackingMode::threshold)
        return ZoomCenterSpace::source;
    return centerSpace.value_or(ZoomCenterSpace::source);
}

double ZoomEvent::effectiveHoldDuration() const
{
    const double hold = holdDuration.value_or(0);
    return hold > 0 ? hold : 0;
}

double ZoomEvent::effectiveMotionBlurIntensity() const
{
    return limited(motionBlurIntensity.value_or(0), 0, 1);
}

double ZoomEvent::effectiveEdgeSnap() const
{
    return limited(edgeSnap.value_or(defaultEdgeSnap), 0, maximumEdgeSnap);
}

void readJson(const Json& j, ZoomLinePoint& out)
{
    const JsonObjectReader r(j);
    out.x = r.required<double>("x");
    out.y = r.required<double>("y");
    out.progress = r.required<double>("progress");
}

Json writeJson(const ZoomLinePoint& point)
{
    return JsonObjectWriter().required("x", point.x).required("y", point.y).required("progress", point.progress).take();
}

void readJson(const Json& j, ZoomEvent& out)
{
    const JsonObjectReader r(j);
    out.id = r.required<Uuid>("id");
    out.start = r.required<double>("start");
    out.peak = r.required<double>("peak");
    out.end = r.required<double>("end");
    out.scale = r.required<double>("scale");
    out.centerX = r.required<double>("centerX");
    out.centerY = r.required<double>("centerY");
    out.isAutomatic = r.required<bool>("isAutomatic");
    out.trackingMode = r.optional<ZoomTrackingMode>("trackingMode");
    out.centerSpace = r.optional<ZoomCenterSpace>("centerSpace");
    out.holdDuration = r.optional<double>("holdDuration");
    out.linePoints = r.optional<std::vector<ZoomLinePoint>>("linePoints");
    out.motionBlurIntensity = r.optional<double>("motionBlurIntensity");
    out.edgeSnap = r.optional<double>("edgeSnap");
}

Json writeJson(const ZoomEvent& zoom)
{
    return JsonObjectWriter()
        .required("id", zoom.id)
        .required("start", zoom.start)
        .required("peak", zoom.peak)
        .required("end", zoom.end)
        .required("scale", zoom.scale)
        .required("centerX", zoom.centerX)
        .required("centerY", zoom.centerY)
        .required("isAutomatic", zoom.isAutomatic)
        .optional("trackingMode", zoom.trackingMode)
        .optional("centerSpace", zoom.centerSpace)
        .optional("holdDuration", zoom.holdDuration)
        .optional("linePoints", zoom.linePoints)
        .optional("motionBlurIntensity", zoom.motionBlurIntensity)
        .optional("edgeSnap", zoom.edgeSnap)
        .take();
}

} // namespace pal
