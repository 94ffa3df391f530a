#include "project/ScreenProjection.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double radiansPerDegree = 0.017453292519943295;
// Half width of the blend at a cut between touching pieces, and what counts as touching.
constexpr double cutBlendHalfWidthSeconds = 0.2;

double unitProgress(double p)
{
    if (!(p > 0))
        return 0;
    return p > 1 ? 1 : p;
}

} // namespace

QPointF Transform3D::map(QPointF point) const
{
    const double x = point.x();
    const double y = point.y();
    const double w = x * m14 + y * m24 + m44;
    return {(x * m11 + y * m21 + m41) / w, (x * m12 + y * m22 + m42) / w};
}

double smootherstep(double progress)
{
    const double p = unitProgress(progress);
    return p * p * p * (p * (6 * p - 15) + 10);
}

QPointF projectedPoint(const ScreenMotionPose& pose, QPointF point, const QRectF& card, QSizeF canvas)
{
    const ScreenMotionPose p = pose.clamped();
    if (p.isNeutral())
        return point;
    const double rx = p.tiltX * radiansPerDegree;
    const double ry = p.tiltY * radiansPerDegree;
    const double rz = p.spinZ * radiansPerDegree;
    const double cx = card.x() + card.width() / 2;
    const double cy = card.y() + card.height() / 2;
    const double dx = (point.x() - cx) * p.scale;
    const double dy = (point.y() - cy) * p.scale;

    const double y1 = std::cos(rx) * dy;
    const double z1 = std::sin(rx) * dy;
    const double x2 = std::cos(ry) * dx + std::sin(ry) * z1;
    const double z2 = std::cos(ry) * z1 - std::sin(ry) * dx;
    const double x3 = std::cos(rz) * x2 - std::sin(rz) * y1;
    const double y3 = std::sin(rz) * x2 + std::cos(rz) * y1;

    // The eye sits at a multiple of the canvas's larger side; a point nearer than a tenth of that
    // distance is drawn as if it were there, so the divisor never reaches zero.
    double largerSide = 1;
    if (canvas.width() > largerSide)
        largerSide = canvas.width();
    if (canvas.height() > largerSide)
        largerSide = canvas.height();
    const double eye = largerSide * (4 - 2.5 * p.perspective);
    const double divisor = std::max(eye - z2, 0.1 * eye);
    const double f = eye / divisor;
    return {cx + x3 * f + p.offsetX * canvas.width(), cy + y3 * f + p.offsetY * canvas.height()};
}

Transform3D perspectiveTransform(const ScreenMotionPose& pose, const QRectF& card, QSizeF canvas)
{
    const double w = card.width();
    const double hr = card.height();
    if (!(w > 0) || !(hr > 0) || pose.clamped().isNeutral())
        return Transform3D::identity();
    const double minX = card.x();
    const double minY = card.y();
    const double maxX = minX + w;
    const double maxY = minY + hr;
    const QPointF p0 = projectedPoint(pose, {minX, minY}, card, canvas);
    const QPointF p1 = projectedPoint(pose, {maxX, minY}, card, canvas);
    const QPointF p2 = projectedPoint(pose, {maxX, maxY}, card, canvas);
    const QPointF p3 = projectedPoint(pose, {minX, maxY}, card, canvas);
    const double x0 = p0.x(), y0 = p0.y(), x1 = p1.x(), y1 = p1.y();
    const double x2 = p2.x(), y2 = p2.y(), x3 = p3.x(), y3 = p3.y();

    // Unit square onto the quadrilateral p0 p1 p2 p3.
    const double dx1 = x1 - x2, dx2 = x3 - x2, dy1 = y1 - y2, dy2 = y3 - y2;
    const double sx = x0 - x1 + x2 - x3;
    const double sy = y0 - y1 + y2 - y3;
    const double den = dx1 * dy2 - dy1 * dx2;
    double g = 0;
    double h = 0;
    // Nearly collinear corners: fall back to the affine map through p0, p1 and p3.
    if (!(std::abs(den) < 0.000001)) {
        g = (sx * dy2 - dx2 * sy) / den;
        h = (dx1 * sy - dy1 * sx) / den;
    }
    const double a = x1 - x0 + g * x1;
    const double b = x3 - x0 + h * x3;
    const double d = y1 - y0 + g * y1;
    const double e = y3 - y0 + h * y3;

    Transform3D m;
    m.m11 = a / w;
    m.m12 = d / w;
    m.m14 = g / w;
    m.m21 = b / hr;
    m.m22 = e / hr;
    m.m24 = h / hr;
    m.m41 = x0 - (a / w) * minX - (b / hr) * minY;
    m.m42 = y0 - (d / w) * minX - (e / hr) * minY;
    m.m44 = 1 - (g / w) * minX - (h / hr) * minY;
    return m;
}

ScreenMotionPose poseInRun(const TimelineMapper::Run& run, const std::optional<ScreenMotion3D>& motion, double t)
{
    if (!motion)
        return ScreenMotionPose::identity();
    const double length = run.timelineEnd - run.timelineStart;
    if (!(length > 0))
        return ScreenMotionPose::identity();
    const double p = unitProgress((t - run.timelineStart) / length);
    return ScreenMotionPose::interpolated(motion->startPose.clamped(), motion->endPose.clamped(), smootherstep(p));
}

ScreenMotionPose poseAtTimeline(std::span<const TimelineMapper::Run> runs, const MotionForRun& motionFor, double t)
{
    if (runs.empty())
        return ScreenMotionPose::identity();
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const auto& prev = runs[i - 1];
        const auto& next = runs[i];
        if (prev.isGap || next.isGap)
            continue;
        if (!(std::abs(next.timelineStart - prev.timelineEnd) < touchToleranceSeconds))
            continue;
        const double nextLength = next.timelineEnd - next.timelineStart;
        if (nextLength < 0)
            continue;
        const double prevLength = std::max(prev.timelineEnd - prev.timelineStart, 0.0);
        const double w = std::min({cutBlendHalfWidthSeconds, prevLength / 2, nextLength / 2});
        if (!(w > 0))
            continue;
        const double lo = prev.timelineEnd - w;
        const double hi = next.timelineStart + w;
        if (lo <= t && t <= hi) {
            const auto from = poseInRun(prev, motionFor(prev), lo);
            const auto to = poseInRun(next, motionFor(next), hi);
            return ScreenMotionPose::interpolated(from, to, smootherstep((t - lo) / (hi - lo)));
        }
    }

    const TimelineMapper::Run* found = nullptr;
    for (const auto& run : runs) {
        if (run.timelineStart <= t && t <= run.timelineEnd) {
            found = &run;
            break;
        }
    }
    if (!found) {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            if (it->timelineStart <= t) {
                found = &*it;
                break;
            }
        }
    }
    if (!found || found->isGap)
        return ScreenMotionPose::identity();
    return poseInRun(*found, motionFor(*found), t);
}

} // namespace pal
