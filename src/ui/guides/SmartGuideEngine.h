#pragma once

#include <QRectF>
#include <QSizeF>

#include <vector>

// Snapping of a rectangle dragged or resized on the canvas to the edges and centres of the
// canvas and of the other elements, with the guide lines to show. Pure: no state between calls.
// Coordinates are canvas points, origin top-left, y down.
namespace pal::SmartGuideEngine {

inline constexpr double threshold = 6.0;

// A vertical guide is a vertical line and marks an x; a horizontal guide marks a y.
enum class Axis { horizontal, vertical };

struct Guide {
    Axis axis = Axis::vertical;
    double position = 0.0;
    bool operator==(const Guide&) const = default;
};

struct SnapResult {
    QRectF frame;
    // None, one or two guides; a vertical one always comes first.
    std::vector<Guide> guides;
    bool operator==(const SnapResult&) const = default;
};

// The canvas, then the caller's fixed rectangle (both kept as given), then every other element
// that is neither empty nor has a coordinate that is not finite.
std::vector<QRectF> snapTargets(const QRectF& canvas, const QRectF& fixed, const std::vector<QRectF>& elements);

// Moves `proposed` by the smallest offset (at most `threshold`) that puts one of its edges or its
// centre on a target's edge or centre, per axis, as long as it stays inside `bounds`.
SnapResult snapMove(const QRectF& proposed, const std::vector<QRectF>& targets, const QRectF& bounds,
                    double threshold);

// Snaps the bottom-right corner of `proposed`; its origin never moves. A snap past the bounds'
// far edge or below the minimum size is refused.
SnapResult snapResize(const QRectF& proposed, const std::vector<QRectF>& targets, const QRectF& bounds,
                      const QSizeF& minimumSize, double threshold);

}  // namespace pal::SmartGuideEngine
