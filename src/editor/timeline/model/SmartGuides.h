#pragma once
// Snapping of dragged blocks on the timeline: the points an edge may snap to (each owned by the
// block or mark it belongs to), and the two snapping rules, for a block moved as a whole and for one
// dragged edge. Distances are measured in points at the current zoom, so the catch feels the same at
// every zoom. A dragged block passes its own owner id to skip its own edges.

#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelinePieceMenu.h"
#include "project/Uuid.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pal::timeline {

struct TimelineSmartGuideTarget {
    std::string ownerID;
    double time = 0;

    bool operator==(const TimelineSmartGuideTarget&) const = default;
};

// The owner ids of the targets.
inline constexpr std::string_view timelineStartOwnerID = "timeline:start";
inline constexpr std::string_view timelineEndOwnerID = "timeline:end";
inline constexpr std::string_view playheadOwnerID = "playhead";
// "clip:", "camera:" or "key-sound:" and the piece id (clip pieces for every other kind).
std::string pieceOwnerID(TimelinePieceMenu::Kind kind, const Uuid& pieceID);
// A piece without a stored id: the lane's prefix, "implicit:" and the run's index among all runs.
std::string implicitPieceOwnerID(TimelinePieceMenu::Kind kind, std::size_t runIndex);
std::string audioClipOwnerID(const Uuid& trackID, const Uuid& clipID);
std::string overlayOwnerID(const Uuid& overlayID);
std::string zoomOwnerID(const Uuid& zoomID);

// What every lane snaps against: the targets (shared, read-only) and the geometry that measures
// distances. The default context never snaps.
struct TimelineSmartGuideContext {
    static constexpr double snapThreshold = 7.0; // points

    std::shared_ptr<const std::vector<TimelineSmartGuideTarget>> targets;
    TimelineGeometry geometry; // duration 1, width 1, origin 0 by default

    std::span<const TimelineSmartGuideTarget> targetList() const
    {
        return targets ? std::span<const TimelineSmartGuideTarget>(*targets) : std::span<const TimelineSmartGuideTarget>();
    }
};

struct SnappedMove {
    double start = 0;
    double end = 0;
    std::optional<double> guide; // the target's time when it snapped

    bool operator==(const SnappedMove&) const = default;
};

struct SnappedEdge {
    double value = 0;
    std::optional<double> guide;

    bool operator==(const SnappedEdge&) const = default;
};

// A block from start to end moved as a whole, its start kept within [lowerBound, upperBound]; the
// nearest target within the threshold of either edge wins (ties: the start edge, then the earlier
// target) unless it would push the start out of its bounds. A negative or undefined length is 0.
SnappedMove snappedMove(double start, double end, double lowerBound, double upperBound,
                        const TimelineGeometry& geometry, double threshold,
                        std::span<const TimelineSmartGuideTarget> targets, std::span<const std::string> excludedOwnerIDs);

// One edge at value, kept within [lowerBound, upperBound]; only targets inside the bounds count.
SnappedEdge snappedEdge(double value, double lowerBound, double upperBound, const TimelineGeometry& geometry,
                        double threshold, std::span<const TimelineSmartGuideTarget> targets,
                        std::span<const std::string> excludedOwnerIDs);

// min(max(value, lower), upper), with a value that is not a number taken as lower.
double clampedToBounds(double value, double lower, double upper);

} // namespace pal::timeline
