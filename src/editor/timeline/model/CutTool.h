#pragma once
// The cut tool over a lane: where a click splits.

#include "editor/timeline/model/TimelineGeometry.h"

namespace pal::timeline {

// The time under hoverX, kept within [origin, origin + duration]; the origin for a zero-width strip
// and for a value that is not a number.
double cutToolSplitTime(const TimelineGeometry& geometry, double hoverX);

} // namespace pal::timeline
