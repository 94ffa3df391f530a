#include "features/zoomcursor/zoom/ZoomLinePath.h"

#include <algorithm>
#include <cmath>

namespace pal::ZoomLinePath {
namespace {

constexpr double axisTolerance = 0.001;
constexpr double smoothedMinimumDistance = 0.25;

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

bool near(double a, double b)
{
    return std::abs(a - b) <= axisTolerance;
}

// Distance from p to the segment a-b, the projection clamped to the segment.
double distanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const QPointF ab = b - a;
    const double lengthSquared = QPointF::dotProduct(ab, ab);
    if (!(lengthSquared > 0))
        return distance(p, a);
    const double s = std::clamp(QPointF::dotProduct(p - a, ab) / lengthSquared, 0.0, 1.0);
    return distance(p, a + ab * s);
}

void keepFarthest(std::span<const QPointF> points, std::size_t i, std::size_t j, double tolerance,
                  std::vector<bool>& keep)
{
    double farthest = -1;
    std::size_t index = i;
    for (std::size_t k = i + 1; k < j; ++k) {
        const double d = distanceToSegment(points[k], points[i], points[j]);
        if (d > farthest) {
            farthest = d;
            index = k;
        }
    }
    if (index == i || !(farthest > tolerance))
        return;
    keep[index] = true;
    keepFarthest(points, i, index, tolerance, keep);
    keepFarthest(points, index, j, tolerance, keep);
}

std::vector<QPointF> chaikinPass(std::span<const QPointF> points)
{
    std::vector<QPointF> out{points.front()};
    const std::size_t segments = points.size() - 1;
    for (std::size_t s = 0; s < segments; ++s) {
        const QPointF p = points[s];
        const QPointF q = points[s + 1];
        if (s != 0)
            out.push_back(p + (q - p) * 0.25);
        if (s + 1 != segments)
            out.push_back(p + (q - p) * 0.75);
    }
    out.push_back(points.back());
    return out;
}

} // namespace

std::vector<QPointF> simplified(std::span<const QPointF> points, double minimumDistance)
{
    if (points.empty())
        return {};
    std::vector<QPointF> out{points.front()};
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (distance(points[i], out.back()) >= minimumDistance)
            out.push_back(points[i]);
    }
    const QPointF last = points.back();
    if (!(out.back().x() == last.x() && out.back().y() == last.y()))
        out.push_back(last);
    return out;
}

double length(std::span<const QPointF> points)
{
    double total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += distance(points[i - 1], points[i]);
    return total;
}

std::vector<double> cumulativeLengths(std::span<const QPointF> points)
{
    std::vector<double> out;
    out.reserve(points.size());
    double total = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i > 0)
            total += distance(points[i - 1], points[i]);
        out.push_back(total);
    }
    return out;
}

std::vector<QPointF> cornerPreservingSmoothed(std::span<const QPointF> points)
{
    std::vector<QPointF> out(points.begin(), points.end());
    if (points.size() < 3)
        return out;
    for (std::size_t i = 1; i + 1 < points.size(); ++i) {
        const QPointF a = points[i - 1];
        const QPointF p = points[i];
        const QPointF b = points[i + 1];
        const bool corner = (near(a.y(), p.y()) && near(p.x(), b.x())) || (near(a.x(), p.x()) && near(p.y(), b.y()));
        if (!corner)
            out[i] = (a + 2 * p + b) / 4;
    }
    return out;
}

std::vector<QPointF> resampled(std::span<const QPointF> points, std::size_t maximumCount)
{
    if (points.size() <= maximumCount)
        return {points.begin(), points.end()};
    const std::vector<double> lengths = cumulativeLengths(points);
    const double total = lengths.back();
    if (!(total > 0) || maximumCount < 2)
        return {points.front(), points.back()};
    std::vector<QPointF> out;
    out.reserve(maximumCount);
    std::size_t segment = 1;
    for (std::size_t k = 0; k < maximumCount; ++k) {
        const double target = double(k) * total / double(maximumCount - 1);
        if (target <= 0) {
            out.push_back(points.front());
            continue;
        }
        while (segment < lengths.size() && lengths[segment] < target)
            ++segment;
        if (segment >= lengths.size()) {
            out.push_back(points.back());
            continue;
        }
        const double span = lengths[segment] - lengths[segment - 1];
        const QPointF a = points[segment - 1];
        out.push_back(span > 0 ? a + (points[segment] - a) * ((target - lengths[segment - 1]) / span) : a);
    }
    return out;
}

QPointF pointAtFraction(std::span<const QPointF> points, double fraction)
{
    if (points.empty())
        return {};
    if (points.size() == 1 || !(fraction > 0))
        return points.front();
    const double total = length(points);
    if (fraction >= 1 || !(total > 0))
        return points.back();
    double remaining = fraction * total;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double d = distance(points[i - 1], points[i]);
        if (remaining <= d)
            return d > 0 ? points[i - 1] + (points[i] - points[i - 1]) * (remaining / d) : points[i - 1];
        remaining -= d;
    }
    return points.back();
}

std::vector<QPointF> douglasPeucker(std::span<const QPointF> points, double tolerance)
{
    if (points.size() < 3 || !(tolerance > 0))
        return {points.begin(), points.end()};
    std::vector<bool> keep(points.size(), false);
    keep.front() = keep.back() = true;
    keepFarthest(points, 0, points.size() - 1, tolerance, keep);
    std::vector<QPointF> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (keep[i])
            out.push_back(points[i]);
    }
    return out;
}

std::vector<QPointF> chaikinSmoothed(std::span<const QPointF> points)
{
    if (points.size() < 3)
        return {points.begin(), points.end()};
    std::vector<QPointF> once = chaikinPass(points);
    if (once.size() < 3)
        return once;
    return chaikinPass(once);
}

std::optional<std::vector<ZoomLinePoint>> linePoints(std::span<const QPointF> points,
                                                     const std::function<QPointF(QPointF)>& normalize)
{
    const std::vector<QPointF> a = simplified(points, minimumPointDistance);
    if (a.size() < 2 || length(a) < minimumStrokeLength)
        return std::nullopt;
    const std::vector<QPointF> c = simplified(cornerPreservingSmoothed(a), smoothedMinimumDistance);
    if (c.size() < 2)
        return std::nullopt;
    const std::vector<QPointF> d = resampled(c, maximumLinePointCount);
    const std::vector<double> lengths = cumulativeLengths(d);
    const double total = lengths.back();
    if (!(total > 0))
        return std::nullopt;
    std::vector<ZoomLinePoint> out;
    out.reserve(d.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        const QPointF n = normalize(d[i]);
        out.push_back({std::clamp(n.x(), 0.0, 1.0), std::clamp(n.y(), 0.0, 1.0), lengths[i] / total});
    }
    return out;
}

} // namespace pal::ZoomLinePath
