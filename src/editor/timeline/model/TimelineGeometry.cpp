#include "editor/timeline/model/TimelineGeometry.h"

namespace pal::timeline {

double playheadBeamX(const TimelineGeometry& geometry, double time)
{
    double x = geometry.duration > 0 ? geometry.width * (time - geometry.origin) / geometry.duration : 0.0;
    if (std::isnan(x))
        return 0.0;
    if (x >= geometry.width)
        x = geometry.width;
    if (x < 0)
        x = 0;
    return x;
}

} // namespace pal::timeline
