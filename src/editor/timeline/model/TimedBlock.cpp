#include "editor/timeline/model/TimedBlock.h"

#include "editor/timeline/model/SmartGuides.h"

namespace pal::timeline::TimedBlock {

Placement placement(double start, double end, const TimelineGeometry& geometry, double trackHeight)
{
    const double x0 = geometry.xForTime(start);
    const double x1 = geometry.xForTime(end);
    const double w = x1 - x0;
    return {x0, w > minimumWidth ? w : minimumWidth, trackHeight - 2 * verticalInset};
}

DragKind dragKind(double pressX, double width)
{
    if (pressX <= edgeHitWidth)
        return DragKind::resizeStart;
    if (width - edgeHitWidth <= pressX)
        return DragKind::resizeEnd;
    return DragKind::move;
}

LaneCursor hoverCursor(double x, double width)
{
    return edgeHitWidth < x && x < width - edgeHitWidth ? LaneCursor::openHand : LaneCursor::resizeLeftRight;
}

LaneCursor dragCursor(DragKind kind)
{
    return kind == DragKind::move ? LaneCursor::closedHand : LaneCursor::resizeLeftRight;
}

double pointerTime(const TimelineGeometry& geometry, double x)
{
    return clampedToBounds(geometry.timeForX(x), geometry.origin, geometry.origin + geometry.duration);
}

} // namespace pal::timeline::TimedBlock
