#pragma once
// What the zoom inspector reads from a zoom region and writes into it: its timing seen as a hold
// centred on the peak with a mean ramp each side, the speed-blur and edge-snap readings, the
// tracking choice, and the automatic regions made from the recorded clicks. Pure functions.

#include "project/CursorEvent.h"
#include "project/ZoomEvent.h"

#include <span>
#include <vector>

namespace pal::zoominspector {

constexpr double maximumHoldSeconds = 3.0;
constexpr double maximumTransitionSeconds = 2.5;
constexpr double minimumScale = 1.1;
constexpr double maximumScale = 3.0;
// The stored blur intensity that the Speed Blur slider shows as 100 %.
constexpr double fullSpeedBlurIntensity = 0.4;

struct ZoomTiming {
    double hold = 0;     // seconds fully zoomed in, centred on the peak
    double rampIn = 0;   // seconds easing in before the hold
    double rampOut = 0;  // seconds easing out after it
    double transition = 0; // the mean of the two ramps

    bool operator==(const ZoomTiming&) const = default;
};

ZoomTiming timing(const ZoomEvent& zoom);

// The timing writes rebuild start and end around the unmoved peak: start never below 0, end never
// past `duration` — while the recording's length isn't known yet (not above 0), end isn't limited.
// A new hold (limited to 0…3) keeps the mean ramp the zoom had.
ZoomEvent withHold(ZoomEvent zoom, double hold, double duration);
// A new transition (limited to 0…2.5) keeps the hold; an absent hold stays absent.
ZoomEvent withTransition(ZoomEvent zoom, double transition, double duration);
// The hold and transition of `source` given to `target` (its hold then stored, also as 0), the
// rest of `target` kept.
ZoomEvent withTimingOf(ZoomEvent target, const ZoomEvent& source, double duration);

// The Speed Blur slider's 0…1 over the stored intensity, 0.4 stored reading full.
double speedBlurSliderValue(const ZoomEvent& zoom);
ZoomEvent withSpeedBlurSliderValue(ZoomEvent zoom, double sliderValue);

double edgeSnapValue(const ZoomEvent& zoom);
ZoomEvent withEdgeSnap(ZoomEvent zoom, double edgeSnap);

// The tracking tile shown: region while absent, and a cursor zoom reads as region when the
// recording has no pointer movement to follow. Threshold reads as itself and marks no tile.
ZoomTrackingMode shownTrackingMode(const ZoomEvent& zoom, bool hasCursorMovement);
ZoomEvent withTrackingMode(ZoomEvent zoom, ZoomTrackingMode mode, bool hasCursorMovement);

bool hasAutomaticZooms(std::span<const ZoomEvent> zooms);
// Switched on: the regions made from the clicks, then the hand-made zooms in their order; off:
// the hand-made zooms alone.
std::vector<ZoomEvent> withAutomaticZooms(std::span<const ZoomEvent> zooms, bool on, std::span<const CursorEvent> clicks);

// What a control of a zoom that has just left the project reads until the panel catches up.
ZoomEvent placeholderZoom();

} // namespace pal::zoominspector
