#include "audio/KeySoundScheduler.h"

#include "audio/SoundPlacement.h"
#include "project/TimeOrder.h"

#include <algorithm>
#include <limits>

namespace pal::KeySoundScheduler {

double volume(double sourceTime, const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundSegments,
              double defaultVolume)
{
    const auto index = keySoundMapper.runIndexForSource(sourceTime);
    if (!index)
        return keySoundSegments.empty() ? defaultVolume : 0.0;
    const TimelineMapper::Run& run = keySoundMapper.runs()[*index];
    if (run.isGap)
        return 0.0;
    if (!run.segmentID)
        return defaultVolume;
    const auto piece = std::find_if(keySoundSegments.begin(), keySoundSegments.end(),
                                    [&](const ClipSegment& s) { return s.id == *run.segmentID; });
    if (piece == keySoundSegments.end())
        return defaultVolume;
    if (piece->keySoundIsMuted.value_or(false))
        return 0.0;
    return piece->keySoundVolume.value_or(defaultVolume);
}

std::vector<Insertion> insertions(std::span<const KeyboardEvent> events, const TimelineMapper& mapper,
                                  const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundSegments,
                                  int trackCount, double defaultVolume, double occupancySeconds)
{
    std::vector<Insertion> placed;
    for (const KeyboardEvent& event : events) {
        const auto time = soundTimelineTime(mapper, event.timestamp);
        if (!time)
            continue;
        const double v = volume(event.timestamp, keySoundMapper, keySoundSegments, defaultVolume);
        if (!(v > audibleVolumeFloor))
            continue;
        placed.push_back(Insertion{event.timestamp, *time, 0, v, event.keyLabel});
    }
    std::stable_sort(placed.begin(), placed.end(),
                     [](const Insertion& a, const Insertion& b) { return lessNaNLast(a.timelineTime, b.timelineTime); });

    std::vector<double> trackEnds(std::size_t(std::max(trackCount, 1)), -std::numeric_limits<double>::infinity());
    for (Insertion& insertion : placed) {
        auto track = std::find_if(trackEnds.begin(), trackEnds.end(),
                                  [&](double end) { return end <= insertion.timelineTime; });
        if (track == trackEnds.end()) {
            trackEnds.push_back(-std::numeric_limits<double>::infinity());
            track = std::prev(trackEnds.end());
        }
        insertion.trackIndex = int(track - trackEnds.begin());
        *track = insertion.timelineTime + occupancySeconds;
    }
    return placed;
}

} // namespace pal::KeySoundScheduler
