#pragma once
// Where the sound of a recorded click or key press starts on the output timeline.

#include "project/TimelineMapper.h"

#include <algorithm>
#include <optional>

namespace pal {

// Only an event that a content run shows (start <= t < end) sounds; one in a cut-away part, in a gap
// or past the end has no place. The place is the event's own timeline time.
inline std::optional<double> soundTimelineTime(const TimelineMapper& mapper, double sourceTime)
{
    bool shown = false;
    if (mapper.sourceIntervalsAreDisjoint()) {
        // Runs that don't overlap in source time: the only candidate is the last one starting at or
        // before the event.
        const auto& byStart = mapper.sourceRunsByStart();
        const auto after = std::upper_bound(byStart.begin(), byStart.end(), sourceTime,
                                            [](double t, const TimelineMapper::SourceRunIndex& r) { return t < r.sourceStart; });
        shown = after != byStart.begin() && sourceTime < std::prev(after)->sourceEnd;
    } else {
        const auto& runs = mapper.contentRuns();
        shown = std::any_of(runs.begin(), runs.end(), [&](const TimelineMapper::Run& run) {
            return run.sourceStart <= sourceTime && sourceTime < run.sourceEnd;
        });
    }
    if (!shown)
        return std::nullopt;
    return mapper.timelineTime(sourceTime);
}

} // namespace pal
