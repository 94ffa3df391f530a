#pragma once
// The recorded pointer path: where the drawn cursor is at any moment (smoothed, optionally gliding
// back to its first position at the end), the trail echo behind it and how long it has rested.
// Built once per opened project; every query is a pure function of the samples and its arguments.
// Times are seconds on the recording's axis; positions are fractions of the recorded source area,
// origin top left.

#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"
#include "project/CursorEvent.h"
#include "project/CursorSettings.h"

#include <QPointF>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pal {

// One motion-blur echo drawn behind the cursor.
struct CursorTrailSample {
    QPointF position;
    double opacity = 0;
    double motionIntensity = 0;

    bool operator==(const CursorTrailSample&) const = default;
};

class CursorSmoother {
public:
    CursorSmoother() = default;
    // Keeps the move samples (clicks are not part of the path), stably sorted by time.
    explicit CursorSmoother(std::span<const CursorEvent> events);
    // The same, keeping the samples in the events' own memory: an hour of them is megabytes.
    explicit CursorSmoother(std::vector<CursorEvent>&& events);

    const std::vector<CursorEvent>& moveSamples() const { return m_samples; }
    // Names these samples: copies share it; every other smoother, a moved-from one included, has
    // its own. Lets callers keep work done with one pointer path for the next frame.
    std::uint64_t contentId() const { return m_contentId.value; }
    bool isEmpty() const { return m_samples.empty(); }

    // Linear between the two samples around t, extrapolated past either end. Needs a sample.
    QPointF interpolatedPosition(double t) const;
    // Absent only without samples.
    std::optional<QPointF> smoothedPosition(double t, CursorSmoothingLevel level) const;
    // Where the cursor is drawn: smoothed, eased back to the first sample over the end of the output
    // when the settings loop the position. duration is the end of the trim range.
    std::optional<QPointF> position(double t, const CursorSettings& settings, double duration) const;
    // The trail echoes, oldest first; empty without a trail level.
    std::vector<CursorTrailSample> trailSamples(double t, const CursorSettings& settings, double duration) const;
    // Index of the last sample at or before t; -1 when none.
    std::ptrdiff_t lastSampleIndex(double t) const;
    // Seconds the pointer has stayed where it is at t (0 while moving). The walk back stops at the
    // first step that reaches 4 s, so the value may pass 4 s by one sample interval.
    double stationaryDuration(double t) const;

    // The drawn cursor's blur from its drawing-space position and that of its first trail echo: none
    // for the first 10 units of movement, then growing and softly capped at 4 x size^0.25.
    static ZoomMotionBlurEffect motionBlurEffect(QPointF position, QPointF trailPosition, double motionIntensity,
                                                 double trailOpacity, double cursorSize);

private:
    // Sorts the samples (only when they are out of order: sorting sorted samples would still take a
    // buffer as large as half of them) and builds the indexes.
    void index();

    QPointF samplePosition(std::size_t i) const { return {m_samples[i].x, m_samples[i].y}; }
    double time(std::size_t i) const { return m_samples[i].timestamp; }
    // The first of the two samples that interpolate at t: the last sample at or before t, but
    // neither the last sample nor before the first.
    std::size_t segmentStart(double t) const;
    std::size_t binarySegmentStart(double t) const;
    // The same, found by stepping from the segment of a nearby time.
    std::size_t segmentStartNear(std::size_t hint, double t, bool searchWhenFar = true) const;
    QPointF interpolatedInSegment(std::size_t low, double t) const;
    QPointF clampedPosition(double t) const;
    QPointF clampedPositionNear(std::size_t hint, double t) const;
    QPointF loopedBack(QPointF p, double t, const CursorSettings& settings, double duration) const;

    struct ContentId {
        static std::uint64_t fresh();
        ContentId() = default;
        ContentId(const ContentId&) = default;
        ContentId& operator=(const ContentId&) = default;
        ContentId(ContentId&& other) noexcept : value(std::exchange(other.value, fresh())) {}
        ContentId& operator=(ContentId&& other) noexcept
        {
            value = std::exchange(other.value, fresh());
            return *this;
        }
        std::uint64_t value = fresh();
    };

    std::vector<CursorEvent> m_samples;
    // Where each of equal time slices starts, so most searches only step a sample or two.
    std::vector<std::uint32_t> m_sliceSegments;
    double m_sliceOrigin = 0;
    double m_slicesPerSecond = 0;
    ContentId m_contentId;
};

} // namespace pal
