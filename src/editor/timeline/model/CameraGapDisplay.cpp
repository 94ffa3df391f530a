#include "editor/timeline/model/CameraGapDisplay.h"

#include <algorithm>

namespace pal::timeline::CameraGapDisplay {

std::vector<Interval> visibleSourceIntervals(const TimelineMapper& mapper)
{
    std::vector<Interval> pairs;
    for (const auto& run : mapper.runs()) {
        if (!run.isGap && run.sourceStart < run.sourceEnd)
            pairs.push_back({run.sourceStart, run.sourceEnd});
    }
    // Both bounds are ordered numbers here (start < end held), so the order is total.
    std::stable_sort(pairs.begin(), pairs.end(), [](const Interval& a, const Interval& b) { return a.start < b.start; });
    std::vector<Interval> merged;
    for (const auto& pair : pairs) {
        if (!merged.empty() && pair.start <= merged.back().end + mergeToleranceSeconds)
            merged.back().end = std::max(merged.back().end, pair.end);
        else
            merged.push_back(pair);
    }
    return merged;
}

std::optional<TimelineMapper::Run> clip(const TimelineMapper::Run& run, const Interval& interval)
{
    const double lo = std::max(interval.start, run.sourceStart);
    const double hi = std::min(interval.end, run.sourceEnd);
    if (!(lo < hi))
        return std::nullopt;
    const double v = run.speed;
    TimelineMapper::Run part = run;
    part.sourceStart = lo;
    part.sourceEnd = hi;
    part.timelineStart = run.timelineStart + (lo - run.sourceStart) / v;
    part.timelineEnd = run.timelineStart + (hi - run.sourceStart) / v;
    return part;
}

std::vector<Fragment> fragments(std::size_t sourceRunIndex, const TimelineMapper::Run& run,
                                const std::vector<Interval>& intervals)
{
    // Merged intervals are sorted and apart, so only those from the first one ending after the run's
    // start up to the last one starting before its end can hold a part of it.
    auto first = std::upper_bound(intervals.begin(), intervals.end(), run.sourceStart,
                                  [](double s, const Interval& i) { return s < i.end; });
    std::vector<TimelineMapper::Run> parts;
    for (auto it = first; it != intervals.end() && it->start < run.sourceEnd; ++it) {
        if (auto part = clip(run, *it))
            parts.push_back(*part);
    }
    std::vector<Fragment> out;
    out.reserve(parts.size());
    for (std::size_t k = 0; k < parts.size(); ++k)
        out.push_back({parts[k], sourceRunIndex, k + 1 == parts.size()});
    return out;
}

} // namespace pal::timeline::CameraGapDisplay
