#include "audio/ClickSoundScheduler.h"

#include "audio/SoundPlacement.h"
#include "project/TimeOrder.h"

#include <algorithm>
#include <limits>

namespace pal::ClickSoundScheduler {

std::vector<Insertion> insertions(std::span<const CursorEvent> events, const TimelineMapper& mapper, int trackCount,
                                  double occupancySeconds)
{
    std::vector<Insertion> placed;
    for (const CursorEvent& event : events) {
        if (event.event != CursorEventKind::leftClick)
            continue;
        if (const auto time = soundTimelineTime(mapper, event.timestamp))
            placed.push_back(Insertion{event.timestamp, *time, 0});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Insertion& a, const Insertion& b) { return lessNaNLast(a.timelineTime, b.timelineTime); });

    std::vector<double> trackEnds(std::size_t(std::max(trackCount, 1)), -std::numeric_limits<double>::infinity());
    for (Insertion& insertion : placed) {
        const auto track = std::min_element(trackEnds.begin(), trackEnds.end(), lessNaNLast);
        insertion.trackIndex = int(track - trackEnds.begin());
        *track = insertion.timelineTime + occupancySeconds;
    }
    return placed;
}

} // namespace pal::ClickSoundScheduler
