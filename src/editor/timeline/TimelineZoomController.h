#pragma once
// The timeline strip's zoom and horizontal scroll as the panel drives them: the zoom level within
// its limits, the point that stays put while zooming, the strip's width and the timeline's length
// changing under a zoomed strip, bringing the playhead into view after a seek from the transport
// bar, and following it while it plays. Scrolling itself is the strip's: the controller asks its
// scroller to go somewhere and learns the offset the strip settled on through handleScroll().
// Main thread only; no widgets.

#include "editor/timeline/model/TimelineGeometry.h"
#include "editor/timeline/model/TimelineViewport.h"

#include <functional>
#include <optional>

namespace pal::timeline {

// The strip's scroll view: clamps x to its range and reports back where it went.
class StripScroller {
public:
    virtual ~StripScroller() = default;
    virtual void scrollTo(double x, bool animated) = 0;
};

class TimelineZoomController {
public:
    struct Sources {
        std::function<double()> duration; // the timeline's layout length, never below 0.01 s
        std::function<double()> playhead;
        std::function<bool()> isPlaying;
    };

    // A jump of the playing playhead puts it this far into the strip.
    static constexpr double followBandLow = 0.15;
    static constexpr double followBandHigh = 0.85;
    static constexpr double revealBandLow = 0.1;
    static constexpr double revealBandHigh = 0.9;
    static constexpr double minimumPinchFactor = 0.5;

    explicit TimelineZoomController(Sources sources);

    // The strip's scroll view, once it exists; without one only the zoom level changes.
    void setScroller(StripScroller* scroller) { m_scroller = scroller; }
    // Called after every change of the zoom level, the scroll offset or the stored width.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    double zoomLevel() const { return m_viewport.zoomLevel; }
    double scrollX() const { return m_viewport.scrollX; }
    double viewportWidth() const { return m_viewportWidth; }
    const TimelineViewport& viewport() const { return m_viewport; }
    double duration() const;
    double maximumZoomLevel() const;
    // max(w, w × z): the width of the whole timeline on the strip.
    double contentWidth() const { return m_viewport.contentWidth(m_viewportWidth); }
    // The geometry that every lane, block, ruler and guide of the strip uses.
    TimelineGeometry geometry() const { return {duration(), contentWidth(), 0.0}; }
    bool showsScrollIndicators() const { return m_viewport.showsScrollIndicators(); }
    bool isFollowingPlayhead() const { return m_isFollowing; }

    // A zoom request: the level is kept within its limits and the content under the anchor (x in
    // the visible strip; by default the playhead when visible, else the middle) stays under it.
    void setZoomLevel(double level, std::optional<double> anchorX = std::nullopt);
    // A pinch step of magnification m at x; a step can at most halve the level.
    void handleMagnify(double magnification, double anchorX);
    // A scroll with the zoom modifiers held, as its zoom factor, at x.
    void handleZoomScroll(double factor, double anchorX);
    // The strip reports where it scrolled to.
    void handleScroll(double x);
    // The strip was laid out: first with its width, then whenever that changes.
    void viewportDidAppear(double width);
    void viewportWidthDidChange(double width);
    // The recording's length became known or changed: the zoom level is clamped to the new limit.
    void durationDidChange();
    // After a seek from the transport bar: a playhead outside the middle 80 % goes to the middle.
    void revealPlayhead(bool animated);
    // After every change of the playback clock: keeps the playing playhead in the middle 70 %.
    void followPlayheadStep();

private:
    void scrollTo(double x, bool animated);
    void changed();

    Sources m_sources;
    TimelineViewport m_viewport;
    double m_viewportWidth = 1.0;
    StripScroller* m_scroller = nullptr;
    std::function<void()> m_onChange;
    bool m_isFollowing = false;
    std::optional<double> m_lastFollowScrollX;
};

} // namespace pal::timeline
