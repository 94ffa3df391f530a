#pragma once
// Places the sounds of recorded left clicks on the output timeline, spread over a fixed number of
// click tracks so that overlapping clicks can sit on separate tracks. Pure; safe on any thread.

#include "project/CursorEvent.h"
#include "project/TimelineMapper.h"

#include <span>
#include <vector>

namespace pal::ClickSoundScheduler {

struct Insertion {
    double clickTimestamp = 0; // source seconds of the click
    double timelineTime = 0;   // where its sound starts on the output timeline
    int trackIndex = 0;        // 0-based click track

    bool operator==(const Insertion&) const = default;
};

// Left clicks that the mapper shows, in timeline order (ties keep the recorded order). Each goes on
// the track that frees first (the lowest index among equals) and keeps it busy for `occupancySeconds`;
// the track count never grows, so with more overlapping clicks than tracks a track is reused while its
// sound still plays. A track count below 1 counts as 1.
std::vector<Insertion> insertions(std::span<const CursorEvent> events, const TimelineMapper& mapper, int trackCount,
                                  double occupancySeconds);

} // namespace pal::ClickSoundScheduler
