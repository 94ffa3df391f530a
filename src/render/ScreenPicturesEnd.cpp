#include "render/ScreenPicturesEnd.h"

#include <algorithm>
#include <cmath>

namespace pal {

std::optional<double> screenPicturesEnd(const ReadableVideoExtent& extent, const TimelineMapper& mapper)
{
    const double end = extent.end.seconds();
    const auto shownUpTo = mapper.sourceExtent();
    if (!std::isfinite(end) || !shownUpTo)
        return std::nullopt;
    const double allowance = extent.cutShort ? TimelineMapper::toleranceSeconds : heldLastPictureSeconds;
    if (*shownUpTo - end <= allowance)
        return std::nullopt;
    return end;
}

std::optional<double> firstTimelineTimeShowing(const TimelineMapper& mapper, double sourceTime)
{
    std::optional<double> first;
    for (const TimelineMapper::Run& run : mapper.contentRuns()) {
        if (run.sourceEnd - sourceTime <= TimelineMapper::toleranceSeconds)
            continue;
        const double into = std::max(sourceTime - run.sourceStart, 0.0) / run.speed;
        const double t = std::min(run.timelineStart + into, run.timelineEnd);
        if (!first || t < *first)
            first = t;
    }
    return first;
}

} // namespace pal
