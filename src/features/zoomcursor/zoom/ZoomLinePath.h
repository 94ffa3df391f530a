#pragma once
// Polyline tools shared by the drawn zoom line and the threshold mode's route, and the conversion
// of a drawn stroke (in view points) into the line points stored on a zoom.

#include "project/ZoomEvent.h"

#include <QPointF>

#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace pal::ZoomLinePath {

// The axis a Shift-drawn segment is locked to.
enum class Axis { horizontal, vertical };

// In view points.
inline constexpr double minimumPointDistance = 2.0;
inline constexpr double minimumStrokeLength = 4.0;
inline constexpr std::size_t maximumLinePointCount = 256;

// The stroke as at most 256 line points with progress by length, each clamped to 0...1 after
// normalize; nothing for a click, a twitch or a stroke without length.
std::optional<std::vector<ZoomLinePoint>> linePoints(std::span<const QPointF> points,
                                                     const std::function<QPointF(QPointF)>& normalize);

// The first point, each point at least minimumDistance from the last one kept, and the last point.
std::vector<QPointF> simplified(std::span<const QPointF> points, double minimumDistance);
double length(std::span<const QPointF> points);
std::vector<double> cumulativeLengths(std::span<const QPointF> points);
// A [1 2 1] / 4 pass over the interior points that keeps corners between a horizontal and a vertical run.
std::vector<QPointF> cornerPreservingSmoothed(std::span<const QPointF> points);
// Exactly maximumCount points evenly spaced by length when there are more.
std::vector<QPointF> resampled(std::span<const QPointF> points, std::size_t maximumCount);
// The point a share of the way along the line by length.
QPointF pointAtFraction(std::span<const QPointF> points, double fraction);
// Ramer-Douglas-Peucker simplification.
std::vector<QPointF> douglasPeucker(std::span<const QPointF> points, double tolerance);
// Two passes of Chaikin corner cutting; the end points stay.
std::vector<QPointF> chaikinSmoothed(std::span<const QPointF> points);

} // namespace pal::ZoomLinePath
