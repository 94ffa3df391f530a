#include "features/overlays/TypingSpeedUp.h"

#include "project/ClipSegmentEdits.h"
#include "project/TrimRange.h"

#include <algorithm>
#include <cmath>

namespace pal {

std::optional<TimelineInterval> timelineRange(const TypingSuggestion& suggestion, const TimelineMapper::Run& run)
{
    const double lo = std::max(suggestion.start, run.sourceStart);
    const double hi = std::min(suggestion.end, run.sourceEnd);
    if (!(hi - lo > TypingSpeedUp::toleranceSeconds))
        return std::nullopt;
    return TimelineInterval{run.timelineStart + (lo - run.sourceStart) / run.speed,
                            run.timelineStart + (hi - run.sourceStart) / run.speed};
}

std::vector<TimelineInterval> timelineRanges(const TypingSuggestion& suggestion, const TimelineMapper& mapper)
{
    std::vector<TimelineInterval> result;
    for (const TimelineMapper::Run& run : mapper.contentRuns()) {
        const auto interval = timelineRange(suggestion, run);
        if (!interval)
            continue;
        if (!result.empty() && interval->lower - result.back().upper <= TypingSpeedUp::toleranceSeconds)
            result.back().upper = std::max(result.back().upper, interval->upper);
        else
            result.push_back(*interval);
    }
    return result;
}

std::vector<ClipSegment> applySpeedUp(std::span<const TypingSuggestion> suggestions, std::vector<ClipSegment> pieces,
                                      double factor, double trimStart, double trimEnd)
{
    if (std::isnan(factor))
        return pieces;
    const double f = std::clamp(factor, TypingSpeedUp::minimumFactor, TypingSpeedUp::maximumFactor);
    if (f <= TypingSpeedUp::unchangedFactorLimit)
        return pieces;
    std::vector<TypingSuggestion> live;
    for (const TypingSuggestion& suggestion : suggestions)
        if (!suggestion.isDismissed && suggestion.start < suggestion.end)
            live.push_back(suggestion);
    // start < end above already keeps out every NaN, so plain comparisons order these.
    std::stable_sort(live.begin(), live.end(), [](const TypingSuggestion& a, const TypingSuggestion& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    const TrimRange trim{trimStart, trimEnd};
    for (const TypingSuggestion& suggestion : live)
        pieces = clipedit::applySpeed(std::move(pieces), trim, suggestion.start, suggestion.end, f);
    return pieces;
}

} // namespace pal
