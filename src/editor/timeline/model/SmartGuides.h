#pragma once
// Snapping of dragged blocks on the timeline: the points an edge may snap to (each owned by the
// block or mark it belongs to), and the two snapping rules, for a block moved as a whole and for one
// dragged edge. Distances are measured in points at the current zoom, so the catch feels the same at
// every zoom. A dragged block passes its own owner to skip its own edges.

#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelinePieceMenu.h"
#include "project/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pal::timeline {

// Who a snapping target belongs to. Its text is the owner id ("clip:" and the piece's id, ...);
// two owners are equal exactly when their texts are. Kept as a value so that the thousands of
// targets of a long edit cost no text to build or compare.
struct SnapOwner {
    enum class Kind : std::uint8_t {
        timelineStart,
        timelineEnd,
        playhead,
        piece,         // a piece of the Clip, Camera or Key Sound row
        implicitPiece, // a piece without a stored id: its run's index among all runs
        audioClip,     // first: the track, second: the clip
        overlay,
        zoom,
    };

    Kind kind = Kind::timelineStart;
    TimelinePieceMenu::Kind lane = TimelinePieceMenu::Kind::clipPiece; // of a piece
    Uuid first;
    Uuid second;
    std::size_t runIndex = 0;

    static SnapOwner timelineStart() { return of(Kind::timelineStart); }
    static SnapOwner timelineEnd() { return of(Kind::timelineEnd); }
    static SnapOwner playhead() { return of(Kind::playhead); }
    // "clip:", "camera:" or "key-sound:" and the piece id (clip pieces for every other kind).
    static SnapOwner piece(TimelinePieceMenu::Kind lane, const Uuid& id);
    static SnapOwner implicitPiece(TimelinePieceMenu::Kind lane, std::size_t runIndex);
    static SnapOwner audioClip(const Uuid& trackID, const Uuid& clipID) { return of(Kind::audioClip, trackID, clipID); }
    static SnapOwner overlay(const Uuid& id) { return of(Kind::overlay, id); }
    static SnapOwner zoom(const Uuid& id) { return of(Kind::zoom, id); }
    static SnapOwner of(Kind kind, const Uuid& first = {}, const Uuid& second = {},
                        TimelinePieceMenu::Kind lane = TimelinePieceMenu::Kind::clipPiece, std::size_t runIndex = 0)
    {
        return {kind, lane, first, second, runIndex};
    }

    // "timeline:start", "playhead", "clip:<ID>", "key-sound:implicit:2", "audio:<track>:<clip>", ...
    std::string text() const;
    bool operator==(const SnapOwner&) const = default;
};

struct TimelineSmartGuideTarget {
    SnapOwner owner;
    double time = 0;

    std::string ownerID() const { return owner.text(); }
    bool operator==(const TimelineSmartGuideTarget&) const = default;
};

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
                        std::span<const TimelineSmartGuideTarget> targets, std::span<const SnapOwner> excludedOwners);

// One edge at value, kept within [lowerBound, upperBound]; only targets inside the bounds count.
SnappedEdge snappedEdge(double value, double lowerBound, double upperBound, const TimelineGeometry& geometry,
                        double threshold, std::span<const TimelineSmartGuideTarget> targets,
                        std::span<const SnapOwner> excludedOwners);

// min(max(value, lower), upper), with a value that is not a number taken as lower.
double clampedToBounds(double value, double lower, double upper);

} // namespace pal::timeline
