#pragma once
// What the overlay and zoom blocks share: their place in the lane, the edge zones in which a press
// trims instead of moving, the pointer over them, and the rule that a drag's kind is fixed at the
// press.

#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/TimelineGeometry.h"

namespace pal::timeline::TimedBlock {

inline constexpr double edgeHitWidth = 20.0;   // each end's trim zone
inline constexpr double minimumWidth = 4.0;
inline constexpr double verticalInset = 3.0;    // above and below inside the row
inline constexpr double labelMinimumWidth = 56.0; // narrower blocks carry no label
inline constexpr double moveDeadZone = 0.5;

enum class DragKind { move, resizeStart, resizeEnd };

struct Placement {
    double x = 0;     // left edge in the strip
    double width = 0; // at least minimumWidth
    double height = 0;

    bool showsLabel() const { return width > labelMinimumWidth; }
    bool operator==(const Placement&) const = default;
};

// The block over [start, end] in a row of trackHeight points.
Placement placement(double start, double end, const TimelineGeometry& geometry, double trackHeight);
// What a press at `pressX` (from the block's leading edge) does; the start zone is tested first.
DragKind dragKind(double pressX, double width);
// The pointer over the block at x from its leading edge.
LaneCursor hoverCursor(double x, double width);
LaneCursor dragCursor(DragKind kind);
// The pointer's time on the strip, limited to the geometry's span.
double pointerTime(const TimelineGeometry& geometry, double x);

} // namespace pal::timeline::TimedBlock
