#include "project/ClipSegmentEdits.h"

#include "project/ScreenProjection.h"
#include "project/TimeOrder.h"
#include "project/TimelineMapper.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

namespace pal::clipedit {
namespace {

constexpr double greatestFinite = std::numeric_limits<double>::max();
constexpr double lowestFinite = std::numeric_limits<double>::lowest();

// The speed the edits divide by: the stored one, or the mapper's floor where that is at or below it.
double divisorSpeed(const ClipSegment& piece) { return TimelineMapper::effectiveSpeed(piece.speed); }
double timelineEnd(const ClipSegment& piece)
{
    return piece.timelineStart.value_or(0) + TimelineMapper::timelineLength(piece);
}

bool hasFiniteTimes(const ClipSegment& p)
{
    return std::isfinite(p.sourceStart) && std::isfinite(p.sourceEnd) && std::isfinite(p.speed)
           && (!p.timelineStart || std::isfinite(*p.timelineStart));
}

template <class... T>
bool finite(T... values)
{
    return (std::isfinite(values) && ...);
}

std::optional<std::size_t> firstIndexOf(const Segments& segments, const Uuid& id)
{
    const auto it = std::ranges::find(segments, id, &ClipSegment::id);
    if (it == segments.end())
        return std::nullopt;
    return std::size_t(it - segments.begin());
}

bool timelineOrderLess(const ClipSegment& a, const ClipSegment& b) { return TimelineMapper::isBeforeOnTimeline(a, b); }

bool timelineStartLess(const ClipSegment& a, const ClipSegment& b)
{
    return lessNaNLast(a.timelineStart.value_or(0), b.timelineStart.value_or(0));
}

Segments normalizedInTimelineOrder(Segments segments, const TrimRange& trim)
{
    return sortedByTimeline(normalizedSegments(std::move(segments), trim));
}

// Positions (in the timeline-start order of a copy) of the two pieces around the cut.
std::optional<std::pair<std::size_t, std::size_t>> cutPositions(const Segments& ordered, const Uuid& id, CutSide side)
{
    const auto i = firstIndexOf(ordered, id);
    if (!i)
        return std::nullopt;
    if (side == CutSide::after)
        return *i + 1 < ordered.size() ? std::optional(std::pair{*i, *i + 1}) : std::nullopt;
    return *i > 0 ? std::optional(std::pair{*i - 1, *i}) : std::nullopt;
}

std::optional<CutRemovalIssue> issueBetween(const ClipSegment& first, const ClipSegment& second)
{
    if (!first.timelineStart || !second.timelineStart
        || !(std::abs(timelineEnd(first) - *second.timelineStart) < cutToleranceSeconds))
        return CutRemovalIssue::notAdjacent;
    if (!(std::abs(first.sourceEnd - second.sourceStart) < cutToleranceSeconds))
        return CutRemovalIssue::sourceGap;
    const bool compatible = first.speed == second.speed && first.cameraStyle == second.cameraStyle
                            && first.cameraStyleIsAutomatic.value_or(false) == second.cameraStyleIsAutomatic.value_or(false)
                            && first.cropRegion == second.cropRegion
                            && ScreenMotion3D::canJoin(first.screenMotion3D, second.screenMotion3D)
                            && first.hidesCursor.value_or(false) == second.hidesCursor.value_or(false)
                            && first.systemAudioVolume == second.systemAudioVolume
                            && first.deviceAudioVolume == second.deviceAudioVolume
                            && first.microphoneVolume == second.microphoneVolume
                            && first.keySoundVolume == second.keySoundVolume
                            && first.keySoundIsMuted == second.keySoundIsMuted;
    if (!compatible)
        return CutRemovalIssue::incompatibleSettings;
    return std::nullopt;
}

} // namespace

namespace {

// Pieces are large: sort their positions, then move each piece once along the permutation's cycles,
// so that sorting a long track neither copies it nor allocates a second one.
template <class Less>
void stableSortPieces(Segments& segments, Less less)
{
    if (std::is_sorted(segments.begin(), segments.end(), less))
        return;
    std::vector<std::size_t> order(segments.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return less(segments[a], segments[b]); });
    // Position i takes the piece from order[i].
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i)
            continue;
        ClipSegment held = std::move(segments[i]);
        std::size_t hole = i;
        while (order[hole] != i) {
            const std::size_t from = order[hole];
            segments[hole] = std::move(segments[from]);
            order[hole] = hole;
            hole = from;
        }
        segments[hole] = std::move(held);
        order[hole] = hole;
    }
}

} // namespace

Segments sortedByTimeline(Segments segments)
{
    stableSortPieces(segments, timelineOrderLess);
    return segments;
}

void sortByTimelineStart(Segments& segments)
{
    stableSortPieces(segments, timelineStartLess);
}

Segments normalizedSegments(Segments segments, const TrimRange& trim)
{
    if (segments.empty()) {
        if (!std::isfinite(trim.start) || !std::isfinite(trim.end))
            return {};
        ClipSegment whole;
        whole.id = Uuid::random();
        whole.sourceStart = trim.start;
        whole.sourceEnd = trim.end;
        whole.timelineStart = 0;
        whole.speed = 1.0;
        return {whole};
    }
    // A speed that is not a number cannot be saved; keep the one the time mapping plays it at.
    for (auto& piece : segments) {
        if (!std::isfinite(piece.speed))
            piece.speed = TimelineMapper::effectiveSpeed(piece.speed);
    }
    const bool needsLayout = std::ranges::any_of(segments, [](const ClipSegment& p) {
        return !p.timelineStart || !std::isfinite(*p.timelineStart) || !std::isfinite(p.sourceStart)
               || !std::isfinite(p.sourceEnd);
    });
    if (needsLayout)
        return TimelineMapper::sequentialLayout(segments, trim.start, trim.end);
    return segments;
}

namespace {

// The split of a normalized list, made in place; the list stays as it was when none is possible.
std::optional<Uuid> splitNormalized(Segments& list, const TrimRange& trim, double timelineTime)
{
    if (!std::isfinite(timelineTime))
        return std::nullopt;
    const TimelineMapper mapper(list, trim.start, trim.end);
    const auto runIndex = mapper.runIndexAtTimeline(timelineTime);
    if (!runIndex)
        return std::nullopt;
    const auto& run = mapper.runs()[*runIndex];
    if (run.isGap || !run.segmentID)
        return std::nullopt;
    const auto k = firstIndexOf(list, *run.segmentID);
    if (!k)
        return std::nullopt;
    const auto s = mapper.sourceTime(timelineTime);
    if (!s)
        return std::nullopt;
    const ClipSegment& piece = list[*k];
    if (!(*s - piece.sourceStart > shortestPieceSeconds && piece.sourceEnd - *s > shortestPieceSeconds))
        return std::nullopt;

    ClipSegment first = piece;
    first.id = Uuid::random();
    first.sourceEnd = *s;
    ClipSegment second = piece;
    second.id = Uuid::random();
    second.sourceStart = *s;
    second.timelineStart = timelineTime;
    second.linksStartToPrevious.reset();
    if (piece.screenMotion3D) {
        double length = run.timelineEnd - run.timelineStart;
        if (!(length > changeThresholdSeconds))
            length = changeThresholdSeconds;
        const double eased = smootherstep((timelineTime - run.timelineStart) / length);
        const auto start = piece.screenMotion3D->startPose.clamped();
        const auto end = piece.screenMotion3D->endPose.clamped();
        const auto middle = ScreenMotionPose::interpolated(start, end, eased).clamped();
        first.screenMotion3D = ScreenMotion3D{start, middle};
        second.screenMotion3D = ScreenMotion3D{middle, end};
    }
    // The rest of a normalized list is finite, so the two halves decide.
    if (!hasFiniteTimes(first) || !hasFiniteTimes(second))
        return std::nullopt;
    const Uuid firstID = first.id;
    list[*k] = std::move(first);
    list.insert(list.begin() + std::ptrdiff_t(*k) + 1, std::move(second));
    list = sortedByTimeline(std::move(list));
    return firstID;
}

} // namespace

std::optional<SplitResult> split(Segments segments, const TrimRange& trim, double timelineTime)
{
    Segments list = normalizedSegments(std::move(segments), trim);
    const auto firstID = splitNormalized(list, trim, timelineTime);
    if (!firstID)
        return std::nullopt;
    return SplitResult{std::move(list), *firstID};
}

Segments setSpeed(Segments segments, const Uuid& id, const TrimRange& trim, double speed)
{
    Segments list = normalizedInTimelineOrder(std::move(segments), trim);
    const auto k = firstIndexOf(list, id);
    if (!k)
        return list;
    ClipSegment changed = list[*k];
    const double oldLength = TimelineMapper::timelineLength(changed);
    changed.speed = !(speed > minimumEditSpeed) ? minimumEditSpeed : std::min(speed, maximumEditSpeed);
    const double change = TimelineMapper::timelineLength(changed) - oldLength;
    // Later pieces keep their distance from this piece's end.
    const bool ripple = std::abs(change) > changeThresholdSeconds;
    if (ripple) {
        for (std::size_t i = *k + 1; i < list.size(); ++i) {
            if (!finite(list[i].timelineStart.value_or(0) + change))
                return list;
        }
        for (std::size_t i = *k + 1; i < list.size(); ++i)
            list[i].timelineStart = list[i].timelineStart.value_or(0) + change;
    }
    list[*k] = std::move(changed);
    return list;
}

Segments applySpeed(Segments segments, const TrimRange& trim, double rangeStart, double rangeEnd, double speed)
{
    Segments list = normalizedSegments(std::move(segments), trim);
    list.reserve(list.size() + 2); // room for the two splits, so neither moves the list
    for (const double boundary : {rangeStart, rangeEnd}) {
        const auto holder = std::ranges::find_if(list, [boundary](const ClipSegment& p) {
            return p.sourceStart + cutToleranceSeconds < boundary && boundary < p.sourceEnd - cutToleranceSeconds;
        });
        if (holder == list.end() || !holder->timelineStart)
            continue;
        const double t = *holder->timelineStart + (boundary - holder->sourceStart) / divisorSpeed(*holder);
        splitNormalized(list, trim, t);
    }
    std::unordered_set<Uuid> inside;
    for (const auto& p : list) {
        if (p.sourceStart >= rangeStart - cutToleranceSeconds && p.sourceEnd <= rangeEnd + cutToleranceSeconds)
            inside.insert(p.id);
    }
    if (inside.empty())
        return list;

    // The speed edit of each piece in turn, in one pass along the timeline: a piece takes the sum
    // of the ripples of the changed pieces before it, then adds its own for the pieces after it.
    // As in the speed edit, only the first piece carrying an id changes.
    list = sortedByTimeline(std::move(list));
    const double clamped = !(speed > minimumEditSpeed) ? minimumEditSpeed : std::min(speed, maximumEditSpeed);
    std::vector<double> newStarts(list.size());
    std::vector<bool> changes(list.size(), false);
    double ripple = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const ClipSegment& piece = list[i];
        newStarts[i] = ripple != 0 ? piece.timelineStart.value_or(0) + ripple : piece.timelineStart.value_or(0);
        if (!std::isfinite(newStarts[i]))
            return list; // a ripple past the largest number: the speed stays as it was
        if (!inside.erase(piece.id))
            continue;
        changes[i] = true;
        const double change = std::max(piece.sourceEnd - piece.sourceStart, 0.0) / clamped
                              - TimelineMapper::timelineLength(piece);
        if (std::abs(change) > changeThresholdSeconds)
            ripple += change;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        list[i].timelineStart = newStarts[i];
        if (changes[i])
            list[i].speed = clamped;
    }
    return list;
}

Segments trimStart(Segments segments, const Uuid& id, const TrimRange& trim, double timelineTime)
{
    Segments list = normalizedInTimelineOrder(std::move(segments), trim);
    const auto k = firstIndexOf(list, id);
    if (!k || !list[*k].timelineStart || std::isnan(timelineTime))
        return list;
    ClipSegment& piece = list[*k];
    const double start = *piece.timelineStart;
    const double v = divisorSpeed(piece);
    const double previousEnd = *k > 0 && list[*k - 1].timelineStart ? timelineEnd(list[*k - 1]) : 0;
    // Not before the previous piece, not before source time 0, and at least the shortest piece left.
    const double lower = std::max(previousEnd, start - piece.sourceStart / v);
    const double upper =
        start + std::max(std::max(piece.sourceEnd - piece.sourceStart, 0.0) - shortestPieceSeconds, 0.0) / v;
    const double newStart = std::min(std::max(lower, timelineTime), std::max(lower, upper));
    const double newSourceStart = piece.sourceStart + v * (newStart - start);
    if (!finite(newStart, newSourceStart))
        return list;
    piece.sourceStart = newSourceStart;
    piece.timelineStart = newStart;
    piece.linksStartToPrevious.reset();
    return list;
}

Segments trimEnd(Segments segments, const Uuid& id, const TrimRange& trim, double timelineTime, double sourceLimit)
{
    Segments list = normalizedInTimelineOrder(std::move(segments), trim);
    const auto k = firstIndexOf(list, id);
    if (!k || !list[*k].timelineStart || std::isnan(timelineTime) || std::isnan(sourceLimit))
        return list;
    ClipSegment& piece = list[*k];
    const double start = *piece.timelineStart;
    const double v = divisorSpeed(piece);
    const bool hasNext = *k + 1 < list.size();
    const double nextStart = hasNext && list[*k + 1].timelineStart ? *list[*k + 1].timelineStart : greatestFinite;
    const double lower = start + shortestPieceSeconds / v;
    const double upper = std::min(start + std::max(sourceLimit - piece.sourceStart, 0.0) / v, nextStart);
    const double newEnd = std::min(std::max(lower, timelineTime), std::max(lower, upper));
    const double newSourceEnd = piece.sourceStart + v * (newEnd - start);
    if (!finite(newSourceEnd))
        return list;
    piece.sourceEnd = newSourceEnd;
    if (hasNext)
        list[*k + 1].linksStartToPrevious.reset();
    return list;
}

Segments expandToFullExtent(Segments segments, const Uuid& id, const TrimRange& trim, double sourceLimit)
{
    Segments list = normalizedInTimelineOrder(std::move(segments), trim);
    if (!firstIndexOf(list, id))
        return list;
    list = trimStart(std::move(list), id, trim, lowestFinite);
    return trimEnd(std::move(list), id, trim, greatestFinite, sourceLimit);
}

Segments moveCut(Segments segments, const Uuid& earlierID, const Uuid& laterID, const TrimRange& trim,
                 double timelineTime, double sourceLimit)
{
    Segments list = normalizedInTimelineOrder(std::move(segments), trim);
    const auto i = firstIndexOf(list, earlierID);
    const auto j = firstIndexOf(list, laterID);
    if (!i || !j || *j != *i + 1 || !list[*i].timelineStart || !list[*j].timelineStart || std::isnan(timelineTime))
        return list;
    ClipSegment& a = list[*i];
    ClipSegment& b = list[*j];
    const double ta = *a.timelineStart;
    const double tb = *b.timelineStart;
    const double va = divisorSpeed(a);
    const double vb = divisorSpeed(b);
    const double bEnd = timelineEnd(b);
    const double lower = std::max(ta + shortestPieceSeconds / va, tb - b.sourceStart / vb);
    const double upper = std::min(ta + (sourceLimit - a.sourceStart) / va, bEnd - shortestPieceSeconds / vb);
    if (!(lower <= upper))
        return list;
    const double cut = std::min(upper, std::max(lower, timelineTime));
    const double newSourceEnd = a.sourceStart + va * (cut - ta);
    const double newSourceStart = b.sourceStart + (cut - tb) * vb;
    if (!finite(cut, newSourceEnd, newSourceStart))
        return list;
    a.sourceEnd = newSourceEnd;
    b.sourceStart = newSourceStart;
    b.timelineStart = cut;
    return list;
}

Segments moveSegment(Segments segments, const Uuid& id, const TrimRange& trim, double proposedStart,
                     double timelineLimit, double snapToleranceSeconds)
{
    Segments list = normalizedSegments(std::move(segments), trim);
    const auto k = firstIndexOf(list, id);
    if (!k)
        return list;
    const double d = TimelineMapper::timelineLength(list[*k]);
    if (!(d > 0) || !std::isfinite(d) || !(timelineLimit >= 0) || !std::isfinite(timelineLimit)
        || !std::isfinite(proposedStart))
        return list;

    struct Interval {
        double start;
        double end;
    };
    std::vector<Interval> occupied;
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i == *k || !list[i].timelineStart)
            continue;
        const double s = *list[i].timelineStart;
        const double e = timelineEnd(list[i]);
        if (std::isfinite(s) && std::isfinite(e) && e >= s)
            occupied.push_back({s, e});
    }
    std::stable_sort(occupied.begin(), occupied.end(),
                     [](const Interval& a, const Interval& b) { return a.start < b.start; });

    const double highest = std::max(timelineLimit - d, 0.0);
    std::vector<Interval> candidates; // ranges of possible starts
    double cursor = 0;
    for (const auto& interval : occupied) {
        if (d - cutToleranceSeconds <= interval.start - cursor)
            candidates.push_back({cursor, std::max(interval.start - d, cursor)});
        cursor = std::max(cursor, interval.end);
    }
    if (d - cutToleranceSeconds <= timelineLimit - cursor)
        candidates.push_back({std::min(cursor, highest), highest});
    if (candidates.empty())
        return list;

    std::optional<double> best;
    for (const auto& c : candidates) {
        const double offered = std::min(std::max(c.start, proposedStart), c.end);
        if (!best || std::abs(offered - proposedStart) < std::abs(*best - proposedStart))
            best = offered;
    }
    double value = *best;
    const auto holder =
        std::ranges::find_if(candidates, [&](const Interval& c) { return c.start <= *best && *best <= c.end; });
    if (holder != candidates.end()) {
        if (std::abs(value - holder->start) <= snapToleranceSeconds)
            value = holder->start;
        // In a gap narrower than the tolerance the later edge wins.
        if (std::abs(value - holder->end) <= snapToleranceSeconds)
            value = holder->end;
    }
    const double newStart = std::min(std::max(value, 0.0), highest);

    if (!finite(newStart))
        return list;
    list[*k].timelineStart = newStart;
    list[*k].linksStartToPrevious.reset();
    clearLinks(list, id);
    return sortedByTimeline(std::move(list));
}

Segments removeSegment(Segments segments, const Uuid& id, const TrimRange& trim)
{
    Segments list = normalizedSegments(std::move(segments), trim);
    if (list.size() < 2)
        return list;
    // The last piece of a track stays, also when every piece carries the id.
    if (std::ranges::all_of(list, [&id](const ClipSegment& p) { return p.id == id; }))
        return list;
    std::erase_if(list, [&id](const ClipSegment& p) { return p.id == id; });
    return sortedByTimeline(std::move(list));
}

std::optional<std::pair<ClipSegment, ClipSegment>> cutPair(const Segments& segments, const Uuid& id, CutSide side)
{
    Segments ordered = segments;
    sortByTimelineStart(ordered);
    const auto positions = cutPositions(ordered, id, side);
    if (!positions)
        return std::nullopt;
    return std::pair{ordered[positions->first], ordered[positions->second]};
}

std::optional<CutRemovalIssue> cutRemovalIssue(const Segments& segments, const Uuid& id, CutSide side)
{
    const auto pair = cutPair(segments, id, side);
    if (!pair)
        return CutRemovalIssue::noNeighbour;
    return issueBetween(pair->first, pair->second);
}

std::optional<Uuid> removeCut(Segments& segments, const Uuid& id, CutSide side)
{
    Segments ordered = segments;
    sortByTimelineStart(ordered);
    const auto positions = cutPositions(ordered, id, side);
    if (!positions || issueBetween(ordered[positions->first], ordered[positions->second]))
        return std::nullopt;
    const auto [i, next] = *positions;
    ClipSegment joined = ordered[i];
    joined.sourceEnd = ordered[next].sourceEnd;
    joined.screenMotion3D = ScreenMotion3D::joined(ordered[i].screenMotion3D, ordered[next].screenMotion3D);
    if (!hasFiniteTimes(joined))
        return std::nullopt;
    ordered[i] = joined;
    ordered.erase(ordered.begin() + std::ptrdiff_t(next));
    segments = std::move(ordered);
    return joined.id;
}

void clearLinks(Segments& segments, const Uuid& id)
{
    std::vector<std::size_t> order(segments.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return timelineOrderLess(segments[a], segments[b]); });
    const auto k = std::ranges::find_if(order, [&](std::size_t i) { return segments[i].id == id; });
    if (k == order.end())
        return;
    segments[*k].linksStartToPrevious.reset();
    if (std::next(k) != order.end())
        segments[*std::next(k)].linksStartToPrevious.reset();
}

} // namespace pal::clipedit
