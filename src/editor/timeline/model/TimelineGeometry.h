#pragma once
// Where a timeline time lies on the strip and back. One value per layout pass, shared by every lane,
// block, handle, guide and ruler, so that they line up to the point. The formulas are kept exactly
// as written (the build does not contract floating-point operations), so boundary values hold.

#include <cmath>

namespace pal::timeline {

struct TimelineGeometry {
    double duration = 1.0; // seconds shown across the whole strip
    double width = 1.0;    // points of the whole (scrolled) strip
    double origin = 0.0;   // time at x = 0

    // Not clamped: times before the origin give negative x. 0 when the duration is not positive.
    double xForTime(double time) const { return duration > 0 ? width * ((time - origin) / duration) : 0.0; }
    // Not clamped; the origin when the width is not positive.
    double timeForX(double x) const { return width > 0 ? origin + duration * (x / width) : origin; }
    // Callers make sure the duration is positive.
    double pointsPerSecond() const { return width / duration; }
    // The time a drag from x0 to x1 covers: 0 when the width is not positive.
    double timeBetween(double x0, double x1) const { return timeForX(x1) - timeForX(x0); }
    // Points between two times; 0 for every pair when the duration is not positive.
    double distance(double a, double b) const { return std::abs(xForTime(a) - xForTime(b)); }

    bool operator==(const TimelineGeometry&) const = default;
};

// The x of the playhead beam: the time's x kept within [0, width] (NaN at 0).
double playheadBeamX(const TimelineGeometry& geometry, double time);
// The beam is 7 points wide with its line in the middle.
constexpr double playheadBeamHalfWidth = 3.5;

} // namespace pal::timeline
