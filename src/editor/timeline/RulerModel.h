#pragma once
// The ruler above the strip: its time labels and the dots between them over the part of the
// timeline in view, where each label and flag stands, and the scrub of a drag on it, which scrolls
// the strip by itself while the pointer is held near either edge. Plain values and a state machine
// driven by the ruler widget (its timer calls tick()); no widgets.

#include "editor/timeline/model/TimelineGeometry.h"

#include <functional>
#include <optional>
#include <vector>

namespace pal::timeline {

namespace Ruler {

inline constexpr double minimumLabelSpacing = 64.0; // points between two labels at least
inline constexpr double labelInset = 14.0;         // a label's centre never nearer an end than this
inline constexpr double autoScrollEdgeMargin = 48.0;
inline constexpr double autoScrollMaxSpeed = 900.0; // points per second at full depth
inline constexpr double autoScrollTickInterval = 1.0 / 60.0;

struct Ticks {
    double interval = 0;
    std::vector<double> major; // labelled times
    std::vector<double> minor; // the three quarter steps between two labels
};

// The ticks of the visible span widened by one interval each side, never past the end of the Clip
// track's timeline (`clipTimelineDuration`).
Ticks ticks(const TimelineGeometry& geometry, double scrollX, double viewportWidth, double clipTimelineDuration);

// Where a label's centre stands for a tick at x: kept labelInset inside both ends of the content.
double labelCentreX(double x, double contentWidth);

// The time under a pointer at content x, within [origin, origin + duration].
double scrubTime(const TimelineGeometry& geometry, double x);

} // namespace Ruler

// A drag on the ruler. The first change of a drag starts the scrub; every change scrubs to the time
// under the pointer and remembers the pointer's place in the visible strip; while a drag lasts the
// ruler's timer calls tick(), which scrolls the strip when that place lies in an edge band and then
// scrubs to the time that has come under the pointer.
class RulerScrub {
public:
    struct Target {
        std::function<void(double)> scrub;      // the playhead to a time (the first call pauses)
        std::function<void()> endScrubbing;     // the last exact seek, and resuming playback
        std::function<void(double)> scrollTo;   // the strip to an offset, without animation; unset: none
    };
    // The strip as it is at a tick.
    struct Strip {
        double scrollX = 0;
        double viewportWidth = 0;
        double zoomLevel = 1;
        double duration = 0.01; // the timeline's layout length
    };

    explicit RulerScrub(Target target);

    bool isScrubbing() const { return m_viewportX.has_value(); }
    std::optional<double> viewportX() const { return m_viewportX; }

    // A change of the drag at content x, with the geometry, scroll offset and visible width the
    // ruler was laid out with. Returns true when the drag just began (the timer starts).
    bool change(double contentX, const TimelineGeometry& geometry, double scrollX, double viewportWidth);
    void end();
    // One firing of the auto-scroll timer; returns the offset scrolled to, if any.
    std::optional<double> tick(const Strip& strip);

private:
    Target m_target;
    std::optional<double> m_viewportX;
    double m_startViewportWidth = 0;
};

} // namespace pal::timeline
