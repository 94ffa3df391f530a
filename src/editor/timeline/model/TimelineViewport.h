#pragma once
// The timeline strip's zoom and scroll. The zoom keeps the point under an anchor where it is; a
// change of the visible width keeps the zoom and the playhead's place as far as the new width
// allows. Scrolling itself belongs to the strip: these functions say where to scroll, the strip
// clamps that to its range and reports the offset back through scrolled().

#include <optional>

namespace pal::timeline {

struct TimelineViewport {
    static constexpr double minZoom = 1.0;
    // At the greatest zoom one second of timeline is this wide.
    static constexpr double maxPointsPerSecond = 400.0;

    double zoomLevel = 1.0; // 1: the whole timeline fits the visible width
    double scrollX = 0.0;   // never negative

    // w: visible width of the strip, d: timeline duration (at least 0.01 s).
    static double maxZoom(double w, double d);
    static double clampedZoom(double z, double w, double d);
    double contentWidth(double w) const;
    // The playhead's x in the visible strip, or the middle when it is out of view.
    double defaultZoomAnchor(double playheadTime, double w, double d) const;

    // Zooms to z about the anchor (the default anchor when none). Returns the x to scroll the strip
    // to without animation, or nothing when nothing changed.
    std::optional<double> zoomed(double z, std::optional<double> anchorX, double w, double d, double playheadTime);

    // A layout reported a new visible width. `storeWidth` says whether the caller keeps newW as
    // its stored width; `scrollTo` where to scroll without animation.
    struct Resize {
        bool storeWidth = false;
        std::optional<double> scrollTo;

        bool operator==(const Resize&) const = default;
    };
    Resize resized(double storedW, double newW, double d, double playheadTime);
    // The strip was shown for the first time at width w: the zoom is clamped to what w allows.
    void firstShown(double w, double d);
    // The strip reports where it scrolled to.
    void scrolled(double x);

    bool showsScrollIndicators() const { return zoomLevel > minZoom + 0.001; }

    bool operator==(const TimelineViewport&) const = default;
};

} // namespace pal::timeline
