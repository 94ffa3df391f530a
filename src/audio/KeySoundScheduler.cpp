#include "audio/KeySoundScheduler.h"

#include "audio/SoundPlacement.h"
#include "project/TimeOrder.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace pal::KeySoundScheduler {

namespace {

// The volume rule, with the piece of an id found by `pieceWithID` (the first piece of that id, or none).
template <class Find>
double volumeOf(double sourceTime, const TimelineMapper& keySoundMapper, bool hasPieces, double defaultVolume,
                const Find& pieceWithID)
{
    const auto index = keySoundMapper.runIndexForSource(sourceTime);
    if (!index)
        return hasPieces ? 0.0 : defaultVolume;
    const TimelineMapper::Run& run = keySoundMapper.runs()[*index];
    if (run.isGap)
        return 0.0;
    if (!run.segmentID)
        return defaultVolume;
    const ClipSegment* piece = pieceWithID(*run.segmentID);
    if (!piece)
        return defaultVolume;
    if (piece->keySoundIsMuted.value_or(false))
        return 0.0;
    return piece->keySoundVolume.value_or(defaultVolume);
}

} // namespace

double volume(double sourceTime, const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundSegments,
              double defaultVolume)
{
    return volumeOf(sourceTime, keySoundMapper, !keySoundSegments.empty(), defaultVolume, [&](const Uuid& id) {
        const auto piece = std::find_if(keySoundSegments.begin(), keySoundSegments.end(),
                                        [&](const ClipSegment& s) { return s.id == id; });
        return piece == keySoundSegments.end() ? nullptr : &*piece;
    });
}

std::vector<Insertion> insertions(std::span<const KeyboardEvent> events, const TimelineMapper& mapper,
                                  const TimelineMapper& keySoundMapper, std::span<const ClipSegment> keySoundSegments,
                                  int trackCount, double defaultVolume, double occupancySeconds)
{
    // A press finds its piece by id; with thousands of pieces and presses, once through a table.
    std::unordered_map<Uuid, const ClipSegment*> piecesByID;
    for (const ClipSegment& piece : keySoundSegments)
        piecesByID.emplace(piece.id, &piece); // the first piece of an id wins
    const auto pieceWithID = [&](const Uuid& id) -> const ClipSegment* {
        const auto found = piecesByID.find(id);
        return found == piecesByID.end() ? nullptr : found->second;
    };

    std::vector<Insertion> placed;
    for (const KeyboardEvent& event : events) {
        const auto time = soundTimelineTime(mapper, event.timestamp);
        if (!time)
            continue;
        const double v = volumeOf(event.timestamp, keySoundMapper, !keySoundSegments.empty(), defaultVolume, pieceWithID);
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
