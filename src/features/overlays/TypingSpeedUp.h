#pragma once
// Where a typing suggestion lies on the output timeline, and the clip pieces after speeding
// suggestions up.

#include "project/ClipSegment.h"
#include "project/TimelineMapper.h"
#include "project/TypingSuggestion.h"

#include <optional>
#include <span>
#include <vector>

namespace pal {

struct TimelineInterval {
    double lower = 0; // timeline seconds
    double upper = 0;

    bool operator==(const TimelineInterval&) const = default;
};

struct TypingSpeedUp {
    // Overlaps and joins of at most this length do not count.
    static constexpr double toleranceSeconds = 0.001;
    static constexpr double minimumFactor = 1;
    static constexpr double maximumFactor = 4;
    // Factors this close to 1 change nothing.
    static constexpr double unchangedFactorLimit = 1.000001;
};

// The part of the suggestion that one content run shows, on the timeline; none for no overlap or
// one of at most 0.001 s.
std::optional<TimelineInterval> timelineRange(const TypingSuggestion& suggestion, const TimelineMapper::Run& run);
// Every stretch of the timeline that shows the suggestion, in timeline order, stretches that touch
// (within 0.001 s) joined; empty when all of it was cut away.
std::vector<TimelineInterval> timelineRanges(const TypingSuggestion& suggestion, const TimelineMapper& mapper);

// The clip pieces with every live suggestion (not dismissed, start < end) split out and played at the
// factor, kept within 1...4. Suggestions are applied in order of start, then end, each on the result
// of the one before. A factor of about 1 or below (or not a number) leaves the pieces as they are.
std::vector<ClipSegment> applySpeedUp(std::span<const TypingSuggestion> suggestions,
                                      std::vector<ClipSegment> pieces, double factor, double trimStart,
                                      double trimEnd);

} // namespace pal
