// JSON coding and operations of the piece look records: camera style, crop, 3-D motion, trim.
#include "project/CameraStyle.h"
#include "project/CropRegion.h"
#include "project/JsonCoding.h"
#include "project/ScreenMotion.h"
#include "project/TrimRange.h"

#include <algorithm>
#include <cmath>

namespace pal {

void readJson(const Json& j, CameraStyle& out)
{
    const JsonObjectReader r(j);
    out.shape = r.required<CameraShape>("shape");
    out.isFullScreen = r.required<bool>("isFullScreen");
    out.centerX = r.required<double>("centerX");
    out.centerY = r.required<double>("centerY");
    out.sizeFraction = r.required<double>("sizeFraction");
    out.cornerRadius = r.required<double>("cornerRadius");
}

Json writeJson(const CameraStyle& style)
{
    return JsonObjectWriter()
        .required("shape", style.shape)
        .required("isFullScreen", style.isFullScreen)
        .required("centerX", style.centerX)
        .required("centerY", style.centerY)
        .required("sizeFraction", style.sizeFraction)
        .required("cornerRadius", style.cornerRadius)
        .take();
}

CropRegion CropRegion::clamped(double minimumWidth, double minimumHeight) const
{
    auto limitMinimum = [](double m) {
        if (!(m > defaultMinimumSize)) // NaN included
            m = defaultMinimumSize;
        return std::min(m, 1.0);
    };
    auto limitOrigin = [](double v, double minimum) {
        if (!std::isfinite(v) || !(v > 0))
            v = 0;
        return std::min(v, 1 - minimum);
    };
    auto limitLength = [](double v, double minimum, double origin) {
        if (!std::isfinite(v))
            v = 1;
        else if (!(v > minimum))
            v = minimum;
        return std::min(v, 1 - origin);
    };
    const double mw = limitMinimum(minimumWidth);
    const double mh = limitMinimum(minimumHeight);
    CropRegion out;
    out.x = limitOrigin(x, mw);
    out.y = limitOrigin(y, mh);
    out.width = limitLength(width, mw, out.x);
    out.height = limitLength(height, mh, out.y);
    return out;
}

double CropRegion::shownAspectRatio(std::int64_t sourceWidth, std::int64_t sourceHeight) const
{
    if (sourceWidth < 1 || sourceHeight < 1)
        return 16.0 / 9.0;
    const CropRegion k = clamped();
    return (k.width * double(sourceWidth)) / (k.height * double(sourceHeight));
}

void readJson(const Json& j, CropRegion& out)
{
    const JsonObjectReader r(j);
    out.x = r.required<double>("x");
    out.y = r.required<double>("y");
    out.width = r.required<double>("width");
    out.height = r.required<double>("height");
}

Json writeJson(const CropRegion& crop)
{
    return JsonObjectWriter()
        .required("x", crop.x)
        .required("y", crop.y)
        .required("width", crop.width)
        .required("height", crop.height)
        .take();
}

namespace {

double clampField(double value, double lower, double upper)
{
    if (!std::isfinite(value))
        return lower;
    if (!(value > lower))
        return lower;
    return value > upper ? upper : value;
}

template <class F>
bool allFields(const ScreenMotionPose& a, const ScreenMotionPose& b, F&& test)
{
    return test(a.tiltX, b.tiltX) && test(a.tiltY, b.tiltY) && test(a.spinZ, b.spinZ)
           && test(a.perspective, b.perspective) && test(a.scale, b.scale) && test(a.offsetX, b.offsetX)
           && test(a.offsetY, b.offsetY);
}

} // namespace

ScreenMotionPose ScreenMotionPose::clamped() const
{
    return {
        clampField(tiltX, -60, 60),        clampField(tiltY, -60, 60), clampField(spinZ, -360, 360),
        clampField(perspective, 0, 1),     clampField(scale, 0.5, 2),  clampField(offsetX, -0.5, 0.5),
        clampField(offsetY, -0.5, 0.5),
    };
}

bool ScreenMotionPose::isNeutral() const
{
    constexpr double tolerance = 0.0001;
    const ScreenMotionPose p = clamped();
    return std::abs(p.tiltX) < tolerance && std::abs(p.tiltY) < tolerance && std::abs(p.spinZ) < tolerance
           && std::abs(p.scale - 1) < tolerance && std::abs(p.offsetX) < tolerance && std::abs(p.offsetY) < tolerance;
}

bool ScreenMotionPose::isApproximatelyEqual(const ScreenMotionPose& other, double tolerance) const
{
    return allFields(clamped(), other.clamped(), [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; });
}

ScreenMotionPose ScreenMotionPose::interpolated(const ScreenMotionPose& from, const ScreenMotionPose& to, double progress)
{
    double p = progress;
    if (!(p > 0)) // NaN counts as the start rather than poisoning every field
        p = 0;
    else if (p > 1)
        p = 1;
    auto mix = [p](double a, double b) { return a + p * (b - a); };
    const ScreenMotionPose blended{
        mix(from.tiltX, to.tiltX),   mix(from.tiltY, to.tiltY),     mix(from.spinZ, to.spinZ),
        mix(from.perspective, to.perspective), mix(from.scale, to.scale), mix(from.offsetX, to.offsetX),
        mix(from.offsetY, to.offsetY),
    };
    return blended.clamped();
}

bool ScreenMotion3D::canJoin(const std::optional<ScreenMotion3D>& first, const std::optional<ScreenMotion3D>& second)
{
    if (!first)
        return !second;
    if (!second)
        return false;
    if (*first == *second)
        return true;
    return first->endPose.isApproximatelyEqual(second->startPose, joinTolerance);
}

std::optional<ScreenMotion3D> ScreenMotion3D::joined(const std::optional<ScreenMotion3D>& first,
                                                     const std::optional<ScreenMotion3D>& second)
{
    if (!first || !second)
        return std::nullopt;
    if (*first == *second)
        return first;
    if (first->endPose.isApproximatelyEqual(second->startPose, joinTolerance))
        return ScreenMotion3D{first->startPose.clamped(), second->endPose.clamped()};
    return std::nullopt;
}

void readJson(const Json& j, ScreenMotionPose& out)
{
    const JsonObjectReader r(j);
    out.tiltX = r.required<double>("tiltX");
    out.tiltY = r.required<double>("tiltY");
    out.spinZ = r.required<double>("spinZ");
    out.perspective = r.required<double>("perspective");
    out.scale = r.required<double>("scale");
    out.offsetX = r.required<double>("offsetX");
    out.offsetY = r.required<double>("offsetY");
}

Json writeJson(const ScreenMotionPose& pose)
{
    return JsonObjectWriter()
        .required("tiltX", pose.tiltX)
        .required("tiltY", pose.tiltY)
        .required("spinZ", pose.spinZ)
        .required("perspective", pose.perspective)
        .required("scale", pose.scale)
        .required("offsetX", pose.offsetX)
        .required("offsetY", pose.offsetY)
        .take();
}

void readJson(const Json& j, ScreenMotion3D& out)
{
    const JsonObjectReader r(j);
    out.startPose = r.required<ScreenMotionPose>("startPose");
    out.endPose = r.required<ScreenMotionPose>("endPose");
}

Json writeJson(const ScreenMotion3D& motion)
{
    return JsonObjectWriter().required("startPose", motion.startPose).required("endPose", motion.endPose).take();
}

void readJson(const Json& j, TrimRange& out)
{
    const JsonObjectReader r(j);
    out.start = r.required<double>("start");
    out.end = r.required<double>("end");
}

Json writeJson(const TrimRange& range)
{
    return JsonObjectWriter().required("start", range.start).required("end", range.end).take();
}

} // namespace pal
