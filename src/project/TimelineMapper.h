#pragma once
// Converts between source time (seconds into the recording) and timeline time (seconds of the
// edited output) for one list of pieces within a source range. Immutable once built; every index
// is made at construction so that lookups are binary searches, also where some source time is
// shown twice.

#include "project/ClipSegment.h"
#include "project/Uuid.h"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace pal {

class TimelineMapper {
public:
    // One stretch of the output timeline.
    struct Run {
        std::optional<Uuid> segmentID; // absent for a gap and for the run of an empty piece list
        double sourceStart = 0;
        double sourceEnd = 0;
        double speed = 1;
        bool isGap = false;
        double timelineStart = 0;
        double timelineEnd = 0;

        bool operator==(const Run&) const = default;
    };

    struct SourceRunIndex {
        std::ptrdiff_t runIndex = 0; // position of a content run in runs()
        double sourceStart = 0;
        double sourceEnd = 0;

        bool operator==(const SourceRunIndex&) const = default;
    };

    static constexpr double speedFloor = 0.0001;
    static constexpr double toleranceSeconds = 1e-6;

    // The speed a piece plays at: anything at or below the floor (NaN included) is the floor, and an
    // infinite speed is the largest finite one, so no length or source time becomes NaN.
    static double effectiveSpeed(double storedSpeed);
    // max(sourceEnd - sourceStart, 0) / effective speed.
    static double timelineLength(const ClipSegment& piece);
    // Timeline order: by timelineStart (absent as 0), ties by sourceStart; NaN last.
    static bool isBeforeOnTimeline(const ClipSegment& a, const ClipSegment& b);

    // No runs.
    TimelineMapper() = default;
    // The range bounds may come in either order; a range of zero length (or with a non-finite
    // bound) maps nothing.
    TimelineMapper(std::span<const ClipSegment> pieces, double rangeStart, double rangeEnd);

    // Every piece given a timelineStart by source position, clamped to the range, empty ones dropped.
    static std::vector<ClipSegment> sequentialLayout(std::span<const ClipSegment> pieces, double rangeStart,
                                                     double rangeEnd);

    const std::vector<Run>& runs() const { return m_runs; }
    double timelineDuration() const { return m_timelineDuration; }
    const std::vector<Run>& contentRuns() const { return m_contentRuns; }
    std::optional<double> sourceExtent() const { return m_sourceExtent; }
    const std::vector<SourceRunIndex>& sourceRunsByStart() const { return m_sourceRunsByStart; }
    const std::vector<SourceRunIndex>& sourceRunsByEnd() const { return m_sourceRunsByEnd; }
    bool sourceIntervalsAreDisjoint() const { return m_sourceIntervalsAreDisjoint; }

    // Index into runs() of the run at a timeline time; times outside the timeline take the first or
    // last run (NaN the first). Absent only without runs.
    std::optional<std::size_t> runIndexAtTimeline(double timelineTime) const;
    // Absent without runs and inside a gap.
    std::optional<double> sourceTime(double timelineTime) const;
    // Inside a gap: the source instant shown last before it (or first after it when the gap opens
    // the timeline); 0 without runs.
    double clampedSourceTime(double timelineTime) const;
    // The content run that shows a source time, or one that ends within the tolerance of it.
    std::optional<std::size_t> runIndexForSource(double sourceTime) const;
    std::optional<double> timelineTime(double sourceTime) const;
    // A source instant that was cut out goes to the nearest visible edge; 0 without content.
    double nearestTimelineTime(double sourceTime) const;

    bool operator==(const TimelineMapper&) const = default;

private:
    std::optional<std::size_t> runIndexForSourceIndexed(double sourceTime) const;
    std::optional<std::size_t> runIndexEndingNear(double sourceTime) const;
    void buildCoverIndex();
    double nearestEdgeLinear(double sourceTime) const;

    std::vector<Run> m_runs;
    double m_timelineDuration = 0;
    std::vector<Run> m_contentRuns;
    std::optional<double> m_sourceExtent;
    std::vector<SourceRunIndex> m_sourceRunsByStart;
    std::vector<SourceRunIndex> m_sourceRunsByEnd;
    bool m_sourceIntervalsAreDisjoint = true;
    // Only where source intervals overlap: the distinct source bounds of the content runs, and for
    // each stretch between neighbouring bounds the earliest run that shows it (-1: none).
    std::vector<double> m_coverBounds;
    std::vector<std::ptrdiff_t> m_firstRunCovering;
};

} // namespace pal
