#pragma once
// Geometry of the tilted screen card: where a point of the card lands on the canvas, the 4x4
// transform that puts the whole card there, and the pose at a timeline time (eased across cuts).

#include "project/ScreenMotion.h"
#include "project/TimelineMapper.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <optional>
#include <span>

namespace pal {

// A 4x4 transform in the layout used for layer transforms: a row vector (x, y, z, 1) times the
// matrix, fields by rows.
struct Transform3D {
    double m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    double m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    double m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    double m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    static constexpr Transform3D identity() { return {}; }
    // The point (x, y, 0, 1) after the transform and the division by w.
    QPointF map(QPointF point) const;

    bool operator==(const Transform3D&) const = default;
};

// Smootherstep of a progress first limited to 0...1 (NaN counts as 0).
double smootherstep(double progress);

// A point of the card (in canvas coordinates, card drawn at `card` without motion) after the pose.
QPointF projectedPoint(const ScreenMotionPose& pose, QPointF point, const QRectF& card, QSizeF canvas);

// Maps the card's corners exactly onto their projected points and the inside by the plane
// projective map between them. The identity for an empty card or a neutral pose.
Transform3D perspectiveTransform(const ScreenMotionPose& pose, const QRectF& card, QSizeF canvas);

// The pose at timeline time t within one run of the Clip track.
ScreenMotionPose poseInRun(const TimelineMapper::Run& run, const std::optional<ScreenMotion3D>& motion, double t);

using MotionForRun = std::function<std::optional<ScreenMotion3D>(const TimelineMapper::Run&)>;

// The pose at timeline time t, blended over 0.2 s on each side of a cut between touching pieces.
// motionFor is asked only about runs that are not gaps.
ScreenMotionPose poseAtTimeline(std::span<const TimelineMapper::Run> runs, const MotionForRun& motionFor, double t);

} // namespace pal
