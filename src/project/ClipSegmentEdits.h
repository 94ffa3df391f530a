#pragma once
// The edits of one track's piece list (Clip, Camera or Key Sound): split, speed, trims, cut roll,
// move, removal and cut removal. Each is a pure function of its arguments; an edit that cannot
// apply returns the normalized list (or nothing, where its result is optional).
//
// Every returned list holds only finite numbers: a stored speed at or below the time mapping's
// floor (zero, negative, NaN) is taken as the floor wherever an edit divides by it, and a result
// that would still leave the finite range is not applied.

#include "project/ClipSegment.h"
#include "project/TrimRange.h"
#include "project/Uuid.h"

#include <optional>
#include <utility>
#include <vector>

namespace pal::clipedit {

using Segments = std::vector<ClipSegment>;

constexpr double shortestPieceSeconds = 0.15;   // source each side of a split, trim or cut must keep
constexpr double cutToleranceSeconds = touchToleranceSeconds; // touching pieces, range boundaries, fitting a gap
constexpr double changeThresholdSeconds = 1e-6; // smaller speed changes move nothing else
constexpr double minimumEditSpeed = 0.25;
constexpr double maximumEditSpeed = 4.0;

enum class CutSide { before, after };

// Why the cut before or after a piece cannot be removed, in the order they are tested.
enum class CutRemovalIssue { noNeighbour, notAdjacent, sourceGap, incompatibleSettings };

struct SplitResult {
    Segments segments;
    Uuid firstHalfID;

    bool operator==(const SplitResult&) const = default;
};

// Stable sort by timelineStart (absent as 0), ties by sourceStart; NaN last.
Segments sortedByTimeline(Segments segments);
// Stable sort by timelineStart alone (absent as 0); pieces with equal starts keep their order.
void sortByTimelineStart(Segments& segments);

// An empty list becomes one piece over the trim range; a list where some piece has no usable
// timelineStart (or no finite source) is laid out by source position; otherwise unchanged.
Segments normalizedSegments(Segments segments, const TrimRange& trim);

std::optional<SplitResult> split(Segments segments, const TrimRange& trim, double timelineTime);
Segments setSpeed(Segments segments, const Uuid& id, const TrimRange& trim, double speed);
Segments applySpeed(Segments segments, const TrimRange& trim, double rangeStart, double rangeEnd, double speed);
Segments trimStart(Segments segments, const Uuid& id, const TrimRange& trim, double timelineTime);
Segments trimEnd(Segments segments, const Uuid& id, const TrimRange& trim, double timelineTime, double sourceLimit);
Segments expandToFullExtent(Segments segments, const Uuid& id, const TrimRange& trim, double sourceLimit);
Segments moveCut(Segments segments, const Uuid& earlierID, const Uuid& laterID, const TrimRange& trim,
                 double timelineTime, double sourceLimit);
Segments moveSegment(Segments segments, const Uuid& id, const TrimRange& trim, double proposedStart,
                     double timelineLimit, double snapToleranceSeconds);
Segments removeSegment(Segments segments, const Uuid& id, const TrimRange& trim);

// The two pieces around the cut on that side of the piece, in timeline-start order.
std::optional<std::pair<ClipSegment, ClipSegment>> cutPair(const Segments& segments, const Uuid& id, CutSide side);
std::optional<CutRemovalIssue> cutRemovalIssue(const Segments& segments, const Uuid& id, CutSide side);
// Joins the two pieces; returns the joined piece's id (the first one's). The list changes only on success.
std::optional<Uuid> removeCut(Segments& segments, const Uuid& id, CutSide side);
// Drops the start link of the piece and of the one after it in timeline order; order unchanged.
void clearLinks(Segments& segments, const Uuid& id);

} // namespace pal::clipedit
