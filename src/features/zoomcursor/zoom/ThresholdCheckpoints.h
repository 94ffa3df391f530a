#pragma once
// Where a threshold zoom's replay stood at points along the way. Up to the moment a frame asks for,
// the replay is the same whatever that moment is, so a frame late in a long zoom can resume from the
// last point kept before it instead of replaying from the hold start. Kept per zoom and pointer by
// the engine, shared by the threads that render its frames.

#include "features/zoomcursor/zoom/PointerSource.h"
#include "project/ZoomEvent.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <span>
#include <vector>

namespace pal {

// The simulation between two of its steps.
struct ThresholdReplayState {
    QPointF center;
    double time = 0; // how far the pointer has been looked at
    bool atRest = true;
    double carriedSpeed = 0;
    std::int64_t reads = 0; // pointer samples read since the hold start; orders the states

    bool operator==(const ThresholdReplayState&) const = default;
};

class ThresholdCheckpoints {
public:
    // The last state kept whose time is before t; none when t is not after the hold start or
    // nothing is kept yet.
    std::optional<ThresholdReplayState> latestBefore(double t) const;
    // Keeps the states that continue the replay past the last one kept (states of the same replay
    // found by several frames at once arrive more than once).
    void extend(std::span<const ThresholdReplayState> states);

private:
    mutable std::shared_mutex m_mutex;
    std::vector<ThresholdReplayState> m_states; // in replay order; times never decrease
};

// The threshold centres at t and t - dt, equal to an unbounded replay from the hold start: the
// replay resumes from the last checkpoint before t, adds checkpoints as it passes new ground and
// reads at most ZoomEngine::thresholdSampleBudget pointer samples beyond a checkpoint.
ThresholdCenters thresholdCentersFromCheckpoints(const ZoomEvent& event, double t, double dt,
                                                 const PointerSource& pointer, ThresholdCheckpoints& checkpoints);

// Checkpoints per zoom and pointer; a few pointers per zoom, the least recently used dropped first.
class ThresholdCheckpointStore {
public:
    explicit ThresholdCheckpointStore(std::size_t zoomCount) : m_zooms(zoomCount) {}

    std::shared_ptr<ThresholdCheckpoints> forZoom(std::size_t zoom, const PointerSourceKey& key);

private:
    struct Entry {
        PointerSourceKey key;
        std::shared_ptr<ThresholdCheckpoints> checkpoints;
    };
    std::mutex m_mutex;
    std::vector<std::vector<Entry>> m_zooms; // most recently used first
};

} // namespace pal
