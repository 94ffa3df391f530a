#pragma once
// Where the Camera and Key Sound rows may show their pieces: only over source time that the Clip
// row still shows. The Clip row's mapper gives the visible source stretches; each run of another row
// is cut into the fragments that lie inside them.

#include "project/TimelineMapper.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace pal::timeline::CameraGapDisplay {

// A visible stretch of source time, start < end.
struct Interval {
    double start = 0;
    double end = 0;

    bool operator==(const Interval&) const = default;
};

struct Fragment {
    TimelineMapper::Run run;         // the run narrowed to one visible stretch
    std::size_t sourceRunIndex = 0;  // the whole run's index among the row's content runs
    bool isLastFragment = false;     // the last fragment cut from its run

    bool operator==(const Fragment&) const = default;
};

// Neighbours at most this far apart are one stretch.
inline constexpr double mergeToleranceSeconds = 0.001;

// The stretches the mapper's content covers, sorted by start and merged.
std::vector<Interval> visibleSourceIntervals(const TimelineMapper& mapper);
// The part of the run whose source time lies in the interval; nothing when they only touch.
std::optional<TimelineMapper::Run> clip(const TimelineMapper::Run& run, const Interval& interval);
// The parts of the run inside the intervals (sorted and merged, as visibleSourceIntervals gives
// them), in interval order.
std::vector<Fragment> fragments(std::size_t sourceRunIndex, const TimelineMapper::Run& run,
                                const std::vector<Interval>& intervals);

} // namespace pal::timeline::CameraGapDisplay
