#pragma once
// How loud each recorded key press sounds and where its sound goes on the output timeline. The key
// sounds have their own track of pieces (cut, muted or set louder or softer by the user); a mapper
// built from those pieces says which piece holds a press. Pure; safe on any thread.

#include "project/ClipSegment.h"
#include "project/KeyboardEvent.h"
#include "project/TimelineMapper.h"

#include <span>
#include <string>
#include <vector>

namespace pal::KeySoundScheduler {

// A press at this volume or below is silent and gets no sound.
inline constexpr double audibleVolumeFloor = 0.0001;

struct Insertion {
    double keyTimestamp = 0; // source seconds of the press
    double timelineTime = 0; // where its sound starts on the output timeline
    int trackIndex = 0;      // 0-based key-sound track
    double volume = 0;       // linear gain, above the audible floor
    std::string keyLabel;    // chooses the sound

    bool operator==(const Insertion&) const = default;
};

// The volume of a press at a source time: the volume of the key-sound piece that holds it (its own,
// or the default), 0 when that piece is muted, when no piece holds it while pieces exist, or in a gap.
// Without any pieces every press sounds at the default volume.
double volume(double sourceTime, const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundSegments,
              double defaultVolume);

// Every audible press that the recording's mapper shows, in timeline order (ties keep the recorded
// order). A press takes the lowest track that is free at its time, and a new track is added when none
// is, so a track never holds two sounds at once; a track count below 1 starts with one track.
std::vector<Insertion> insertions(std::span<const KeyboardEvent> events, const TimelineMapper& mapper,
                                  const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundSegments,
                                  int trackCount, double defaultVolume, double occupancySeconds);

} // namespace pal::KeySoundScheduler
