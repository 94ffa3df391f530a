#include "editor/timeline/model/CutTool.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {

double cutToolSplitTime(const TimelineGeometry& geometry, double hoverX)
{
    double t = geometry.width > 0 ? geometry.origin + hoverX / geometry.width * geometry.duration : geometry.origin;
    t = std::min(t, geometry.origin + geometry.duration);
    t = std::max(t, geometry.origin);
    return std::isnan(t) ? geometry.origin : t;
}

} // namespace pal::timeline
