#include "project/TimelineMapper.h"

#include "project/Limited.h"
#include "project/TimeOrder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace pal {
namespace {

struct Bounds {
    double lo;
    double hi;
};

Bounds orderedBounds(double a, double b)
{
    return lessNaNLast(b, a) ? Bounds{b, a} : Bounds{a, b};
}

} // namespace

double TimelineMapper::effectiveSpeed(double storedSpeed)
{
    if (!(storedSpeed > speedFloor))
        return speedFloor;
    return std::min(storedSpeed, std::numeric_limits<double>::max());
}

double TimelineMapper::timelineLength(const ClipSegment& piece)
{
    return std::max(piece.sourceEnd - piece.sourceStart, 0.0) / effectiveSpeed(piece.speed);
}

bool TimelineMapper::isBeforeOnTimeline(const ClipSegment& a, const ClipSegment& b)
{
    const double ta = a.timelineStart.value_or(0);
    const double tb = b.timelineStart.value_or(0);
    if (lessNaNLast(ta, tb))
        return true;
    if (lessNaNLast(tb, ta))
        return false;
    return lessNaNLast(a.sourceStart, b.sourceStart);
}

std::vector<ClipSegment> TimelineMapper::sequentialLayout(std::span<const ClipSegment> pieces, double rangeStart,
                                                          double rangeEnd)
{
    if (pieces.empty())
        return {};
    // A bound that is not a number limits nothing on its side.
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const auto [lo, hi] = orderedBounds(std::isnan(rangeStart) ? -infinity : rangeStart,
                                  std::isnan(rangeEnd) ? infinity : rangeEnd);

    std::vector<ClipSegment> ordered(pieces.begin(), pieces.end());
    std::stable_sort(ordered.begin(), ordered.end(), [](const ClipSegment& a, const ClipSegment& b) {
        if (lessNaNLast(a.sourceStart, b.sourceStart))
            return true;
        if (lessNaNLast(b.sourceStart, a.sourceStart))
            return false;
        return lessNaNLast(a.sourceEnd, b.sourceEnd);
    });

    auto clampSource = [lo, hi](double v) { return std::isnan(v) ? v : std::min(std::max(v, lo), hi); };
    std::vector<ClipSegment> out;
    out.reserve(ordered.size());
    double t = 0;
    std::optional<double> lastEnd;
    if (std::isfinite(lo))
        lastEnd = lo;
    for (auto& piece : ordered) {
        piece.sourceStart = clampSource(piece.sourceStart);
        piece.sourceEnd = clampSource(piece.sourceEnd);
        if (!(piece.sourceStart < piece.sourceEnd) || !std::isfinite(piece.sourceStart)
            || !std::isfinite(piece.sourceEnd))
            continue;
        const double previousEnd = lastEnd.value_or(piece.sourceStart);
        piece.timelineStart = piece.sourceStart > previousEnd ? t + (piece.sourceStart - previousEnd) : t;
        t = *piece.timelineStart + (piece.sourceEnd - piece.sourceStart) / effectiveSpeed(piece.speed);
        lastEnd = std::max(previousEnd, piece.sourceEnd);
        out.push_back(std::move(piece));
    }
    return out;
}

TimelineMapper::TimelineMapper(std::span<const ClipSegment> pieces, double rangeStart, double rangeEnd)
{
    const auto [lo, hi] = orderedBounds(rangeStart, rangeEnd);
    if (!(lo < hi) || !std::isfinite(lo) || !std::isfinite(hi))
        return;

    if (pieces.empty()) {
        m_runs.push_back(Run{std::nullopt, lo, hi, 1.0, false, 0, hi - lo});
    } else {
        std::vector<ClipSegment> laidOut;
        const bool sequential = std::ranges::any_of(pieces, [](const ClipSegment& p) { return !p.timelineStart; });
        if (sequential) {
            laidOut = sequentialLayout(pieces, lo, hi);
            pieces = laidOut;
        }
        // Pieces are large; their order is found without copying them.
        std::vector<const ClipSegment*> ordered;
        ordered.reserve(pieces.size());
        for (const ClipSegment& piece : pieces)
            ordered.push_back(&piece);
        std::stable_sort(ordered.begin(), ordered.end(),
                         [](const ClipSegment* a, const ClipSegment* b) { return isBeforeOnTimeline(*a, *b); });

        double cursor = 0;
        double previousSourceEnd = lo;
        m_runs.reserve(ordered.size() * 2);
        for (const ClipSegment* next : ordered) {
            const ClipSegment& piece = *next;
            // Empty pieces, and pieces whose source is not a finite stretch, make nothing.
            if (!(piece.sourceStart < piece.sourceEnd) || !std::isfinite(piece.sourceStart)
                || !std::isfinite(piece.sourceEnd))
                continue;
            double start = piece.timelineStart.value_or(cursor);
            if (!std::isfinite(start))
                start = cursor;
            if (start < 0)
                start = 0;
            if (start > cursor + toleranceSeconds)
                m_runs.push_back(Run{std::nullopt, previousSourceEnd, previousSourceEnd, 1.0, true, cursor, start});
            // An overlapping piece is pushed back to the end of the previous run, keeping its length.
            const double begin = std::max(cursor, start);
            const double speed = effectiveSpeed(piece.speed);
            const double end = begin + (piece.sourceEnd - piece.sourceStart) / speed;
            m_runs.push_back(Run{piece.id, piece.sourceStart, piece.sourceEnd, speed, false, begin, end});
            cursor = end;
            previousSourceEnd = piece.sourceEnd;
        }
    }

    if (m_runs.empty())
        return;
    m_timelineDuration = m_runs.back().timelineEnd;
    double extent = m_runs.front().sourceEnd;
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        const Run& run = m_runs[i];
        extent = std::max(extent, run.sourceEnd);
        if (run.isGap)
            continue;
        m_contentRuns.push_back(run);
        m_sourceRunsByStart.push_back(SourceRunIndex{std::ptrdiff_t(i), run.sourceStart, run.sourceEnd});
    }
    m_sourceExtent = extent;
    m_sourceRunsByEnd = m_sourceRunsByStart;
    // Entries are made in run order, so a stable sort on the source key breaks ties by runIndex.
    std::stable_sort(m_sourceRunsByStart.begin(), m_sourceRunsByStart.end(),
                     [](const SourceRunIndex& a, const SourceRunIndex& b) { return lessNaNLast(a.sourceStart, b.sourceStart); });
    std::stable_sort(m_sourceRunsByEnd.begin(), m_sourceRunsByEnd.end(),
                     [](const SourceRunIndex& a, const SourceRunIndex& b) { return lessNaNLast(a.sourceEnd, b.sourceEnd); });

    double largestEnd = -std::numeric_limits<double>::infinity();
    for (const auto& entry : m_sourceRunsByStart) {
        if (!(entry.sourceStart >= largestEnd)) {
            m_sourceIntervalsAreDisjoint = false;
            break;
        }
        largestEnd = std::max(largestEnd, entry.sourceEnd);
    }
    if (!m_sourceIntervalsAreDisjoint)
        buildCoverIndex();
}

void TimelineMapper::buildCoverIndex()
{
    // Content runs always have finite bounds with start < end.
    for (const auto& entry : m_sourceRunsByStart) {
        m_coverBounds.push_back(entry.sourceStart);
        m_coverBounds.push_back(entry.sourceEnd);
    }
    std::ranges::sort(m_coverBounds);
    m_coverBounds.erase(std::unique(m_coverBounds.begin(), m_coverBounds.end()), m_coverBounds.end());

    // Sweep the bounds in order with the set of runs showing the current stretch; the smallest
    // run index in it is the earliest on the timeline.
    std::vector<std::pair<double, std::ptrdiff_t>> starts;
    std::vector<std::pair<double, std::ptrdiff_t>> ends;
    for (const auto& entry : m_sourceRunsByStart) {
        starts.emplace_back(entry.sourceStart, entry.runIndex);
        ends.emplace_back(entry.sourceEnd, entry.runIndex);
    }
    std::ranges::sort(starts);
    std::ranges::sort(ends);
    std::set<std::ptrdiff_t> showing;
    m_firstRunCovering.reserve(m_coverBounds.size());
    std::size_t nextStart = 0;
    std::size_t nextEnd = 0;
    for (const double bound : m_coverBounds) {
        for (; nextEnd < ends.size() && ends[nextEnd].first <= bound; ++nextEnd)
            showing.erase(ends[nextEnd].second);
        for (; nextStart < starts.size() && starts[nextStart].first <= bound; ++nextStart)
            showing.insert(starts[nextStart].second);
        m_firstRunCovering.push_back(showing.empty() ? -1 : *showing.begin());
    }
}

std::optional<std::size_t> TimelineMapper::runIndexAtTimeline(double timelineTime) const
{
    if (m_runs.empty())
        return std::nullopt;
    const double t = limited(timelineTime, 0, m_timelineDuration);
    const auto it = std::upper_bound(m_runs.begin(), m_runs.end(), t,
                                     [](double value, const Run& run) { return value < run.timelineEnd; });
    if (it == m_runs.end())
        return m_runs.size() - 1;
    return std::size_t(it - m_runs.begin());
}

std::optional<double> TimelineMapper::sourceTime(double timelineTime) const
{
    const auto index = runIndexAtTimeline(timelineTime);
    if (!index)
        return std::nullopt;
    const Run& run = m_runs[*index];
    if (run.isGap)
        return std::nullopt;
    const double d = limited(timelineTime - run.timelineStart, 0, std::max(run.timelineEnd - run.timelineStart, 0.0));
    return std::min(run.sourceStart + d * run.speed, run.sourceEnd);
}

double TimelineMapper::clampedSourceTime(double timelineTime) const
{
    if (const auto s = sourceTime(timelineTime))
        return *s;
    const auto index = runIndexAtTimeline(timelineTime);
    if (!index)
        return 0;
    if (*index >= 1)
        return m_runs[*index - 1].sourceEnd;
    for (std::size_t i = 1; i < m_runs.size(); ++i) {
        if (!m_runs[i].isGap)
            return m_runs[i].sourceStart;
    }
    return 0;
}

std::optional<std::size_t> TimelineMapper::runIndexForSourceIndexed(double s) const
{
    if (m_sourceIntervalsAreDisjoint) {
        const auto& byStart = m_sourceRunsByStart;
        const auto k = std::upper_bound(byStart.begin(), byStart.end(), s,
                                        [](double value, const SourceRunIndex& e) { return value < e.sourceStart; });
        if (k != byStart.begin() && s < std::prev(k)->sourceEnd)
            return std::size_t(std::prev(k)->runIndex);
        return std::nullopt;
    }
    // When the same source is shown twice, its earlier appearance on the timeline wins.
    const auto k = std::upper_bound(m_coverBounds.begin(), m_coverBounds.end(), s);
    if (k == m_coverBounds.begin() || k == m_coverBounds.end())
        return std::nullopt; // before the first bound, at or past the last one, or not a number
    const std::ptrdiff_t first = m_firstRunCovering[std::size_t(k - m_coverBounds.begin() - 1)];
    if (first < 0)
        return std::nullopt;
    return std::size_t(first);
}

// The latest run whose source ends within the tolerance of s.
std::optional<std::size_t> TimelineMapper::runIndexEndingNear(double s) const
{
    const auto& byEnd = m_sourceRunsByEnd;
    auto j = std::lower_bound(byEnd.begin(), byEnd.end(), s - toleranceSeconds,
                              [](const SourceRunIndex& e, double value) { return e.sourceEnd < value; });
    std::optional<std::size_t> best;
    for (; j != byEnd.end() && j->sourceEnd <= s + toleranceSeconds; ++j) {
        if (std::abs(s - j->sourceEnd) < toleranceSeconds && (!best || std::size_t(j->runIndex) > *best))
            best = std::size_t(j->runIndex);
    }
    return best;
}

std::optional<std::size_t> TimelineMapper::runIndexForSource(double sourceTime) const
{
    if (const auto shown = runIndexForSourceIndexed(sourceTime))
        return shown;
    return runIndexEndingNear(sourceTime);
}

std::optional<double> TimelineMapper::timelineTime(double sourceTime) const
{
    const auto index = runIndexForSource(sourceTime);
    if (!index)
        return std::nullopt;
    const Run& run = m_runs[*index];
    const double d = limited(sourceTime - run.sourceStart, 0, std::max(run.sourceEnd - run.sourceStart, 0.0));
    return run.timelineStart + d / run.speed;
}

double TimelineMapper::nearestEdgeLinear(double s) const
{
    double bestDistance = 0;
    double bestTime = 0;
    bool found = false;
    for (const Run& run : m_contentRuns) {
        for (const auto& [edge, time] : {std::pair{run.sourceStart, run.timelineStart}, std::pair{run.sourceEnd, run.timelineEnd}}) {
            const double distance = std::abs(s - edge);
            if (!found || distance < bestDistance) {
                bestDistance = distance;
                bestTime = time;
                found = true;
            }
        }
    }
    return bestTime;
}

double TimelineMapper::nearestTimelineTime(double sourceTime) const
{
    if (const auto t = timelineTime(sourceTime))
        return *t;
    if (m_contentRuns.empty())
        return 0;
    if (!std::isfinite(sourceTime))
        return nearestEdgeLinear(sourceTime);

    // The nearest edges sit next to the source time in the two sorted indexes. Walking outwards
    // while the distance does not grow finds every tie, which the run order then settles exactly
    // as the linear scan would (earlier run first, its start before its end).
    struct Candidate {
        double distance = std::numeric_limits<double>::infinity();
        std::ptrdiff_t runIndex = std::numeric_limits<std::ptrdiff_t>::max();
        bool isEnd = true;
        double time = 0;
        bool before(const Candidate& other) const
        {
            if (distance != other.distance)
                return distance < other.distance;
            if (runIndex != other.runIndex)
                return runIndex < other.runIndex;
            return !isEnd && other.isEnd;
        }
    };
    Candidate best;
    auto walk = [&](const std::vector<SourceRunIndex>& entries, bool isEnd) {
        auto edgeOf = [isEnd](const SourceRunIndex& e) { return isEnd ? e.sourceEnd : e.sourceStart; };
        const auto split = std::lower_bound(entries.begin(), entries.end(), sourceTime,
                                            [&](const SourceRunIndex& e, double v) { return edgeOf(e) < v; });
        auto consider = [&](const SourceRunIndex& e) {
            const Run& run = m_runs[std::size_t(e.runIndex)];
            const Candidate c{std::abs(sourceTime - edgeOf(e)), e.runIndex, isEnd,
                              isEnd ? run.timelineEnd : run.timelineStart};
            if (c.distance > best.distance)
                return false;
            if (c.before(best))
                best = c;
            return true;
        };
        for (auto it = split; it != entries.begin();) {
            if (!consider(*--it))
                break;
        }
        for (auto it = split; it != entries.end(); ++it) {
            if (!consider(*it))
                break;
        }
    };
    walk(m_sourceRunsByStart, false);
    walk(m_sourceRunsByEnd, true);
    return best.time;
}

} // namespace pal
