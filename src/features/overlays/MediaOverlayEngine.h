#pragma once
// Which overlays are on the canvas at a timeline time, in drawing order, and how far their entrance
// or exit animation has moved, faded or scaled them; plus the small rules around overlays (time
// into a video overlay's file, timing of a new overlay, stacking order). Pure functions.

#include "project/MediaOverlay.h"
#include "project/OverlayAnimation.h"
#include "project/Uuid.h"

#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

// Displacement in fractions of the canvas (x to the right, y downward) and a scale about the centre
// of the overlay's frame.
struct OverlayRenderTransform {
    double offsetX = 0;
    double offsetY = 0;
    double scale = 1;

    static constexpr OverlayRenderTransform identity() { return {}; }

    bool operator==(const OverlayRenderTransform&) const = default;
};

// One visible overlay at a time. Draw `overlay.frame` scaled to the canvas, moved by the offset,
// scaled about its centre, at `effectiveOpacity`.
struct OverlayRenderState {
    MediaOverlay overlay;
    double effectiveOpacity = 1;
    OverlayRenderTransform transform;
    double localTime = 0;         // seconds since the overlay's start, never negative
    double entranceDuration = 0;  // effective entrance length; text typing starts after it

    const Uuid& id() const { return overlay.id; }

    bool operator==(const OverlayRenderState&) const = default;
};

struct OverlayTiming {
    double startTime = 0;
    double duration = 0;

    bool operator==(const OverlayTiming&) const = default;
};

class MediaOverlayEngine {
public:
    std::vector<MediaOverlay> overlays; // the project's overlays in project order

    static constexpr double minimumPhaseSeconds = 0.15;
    static constexpr double maximumPhaseSeconds = 1.5;
    // A slide parks the overlay this far (canvas fractions) beyond the canvas edge.
    static constexpr double slideClearance = 0.02;
    // A video overlay holds the frame this long before its file's end rather than the end itself.
    static constexpr double lastFrameLeadSeconds = 1.0 / 600;
    static constexpr double newImageSeconds = 3.0;
    static constexpr double newVideoMaximumSeconds = 4.0;
    // A new overlay starts at least this long before the end of the timeline.
    static constexpr double newOverlayEndMarginSeconds = 0.5;

    // Lower-cased file extensions of video overlays.
    static const std::set<std::string, std::less<>>& videoExtensions();
    // True when the path's extension, lower-cased, is a video extension.
    static bool isVideoPath(std::string_view mediaPath);

    // Overlays with startTime <= t < startTime + duration, bottom-most first.
    std::vector<MediaOverlay> activeOverlays(double t) const;
    std::vector<OverlayRenderState> renderStates(double t) const;
    static OverlayRenderState renderState(const MediaOverlay& overlay, double t);

    // Phase length: the stored length kept within 0.15...1.5 s and at most half of the overlay.
    static double effectivePhaseDuration(double storedSeconds, double overlayDuration);
    // v runs 0 -> 1 while entering and 1 -> 0 while leaving.
    // Entrance and exit differ only in the way v runs.
    static void applyPhase(OverlayAnimationKind kind, OverlayAnimationDirection direction, const MediaOverlay& overlay,
                           double v, double& opacity, OverlayRenderTransform& transform);

    // Seconds into a video overlay's file at timeline time t; the file plays once, then holds.
    static double mediaTime(const MediaOverlay& overlay, double t);
    // Where a newly added overlay goes: at the playhead, and at least 0.5 s before the timeline ends.
    static OverlayTiming newOverlayTiming(bool isVideo, std::optional<double> mediaSeconds, double playhead,
                                          double timelineDuration);

    // Moves one overlay a place up (step >= 1) or down (otherwise) in drawing order; the result is in
    // drawing order with zIndex 0...count-1. Step 0 only renumbers; an unknown id changes nothing.
    static std::vector<MediaOverlay> moveLayer(const Uuid& id, std::int64_t step, std::vector<MediaOverlay> overlays);
    static std::vector<MediaOverlay> renumberLayers(std::vector<MediaOverlay> overlays);
    static std::vector<std::int64_t> zIndices(std::span<const MediaOverlay> overlays);

    // Stable sort into drawing order: zIndex, then the id's text.
    static void sortIntoDrawingOrder(std::vector<MediaOverlay>& overlays);
};

} // namespace pal
