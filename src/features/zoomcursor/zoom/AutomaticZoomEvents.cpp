#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double automaticMotionBlurIntensity = 0.2;

// The centre keeps a view of 1 / scale of the source inside the recording.
double centreCoordinate(double clicked, double scale)
{
    if (!(scale > 1) || !std::isfinite(clicked))
        return 0.5;
    const double margin = 0.5 / scale;
    return std::clamp(clicked, 0.5 - margin, 0.5 + margin);
}

} // namespace

std::vector<ZoomEvent> automaticZoomEvents(std::span<const CursorEvent> events, const AutomaticZoomParameters& parameters)
{
    std::vector<CursorEvent> clicks;
    for (const CursorEvent& e : events) {
        if (e.event == CursorEventKind::leftClick && std::isfinite(e.timestamp))
            clicks.push_back(e);
    }
    std::stable_sort(clicks.begin(), clicks.end(),
                     [](const CursorEvent& a, const CursorEvent& b) { return a.timestamp < b.timestamp; });

    std::vector<ZoomEvent> zooms;
    std::size_t first = 0;
    while (first < clicks.size()) {
        std::size_t last = first;
        while (last + 1 < clicks.size() && clicks[last + 1].timestamp - clicks[last].timestamp < parameters.gapSeconds)
            ++last;
        const CursorEvent& firstClick = clicks[first];
        const double f = firstClick.timestamp;
        const double hold = std::max(clicks[last].timestamp - f, 0.0) + parameters.extraHoldSeconds;

        ZoomEvent zoom;
        zoom.id = Uuid::random();
        zoom.start = std::max(f - parameters.leadSeconds, 0.0);
        zoom.peak = f + hold / 2;
        zoom.end = f + hold + parameters.leadSeconds;
        zoom.scale = parameters.scale;
        zoom.centerX = centreCoordinate(firstClick.x, parameters.scale);
        zoom.centerY = centreCoordinate(firstClick.y, parameters.scale);
        zoom.isAutomatic = true;
        zoom.trackingMode = ZoomTrackingMode::threshold;
        zoom.holdDuration = hold;
        zoom.motionBlurIntensity = automaticMotionBlurIntensity;
        zooms.push_back(zoom);
        first = last + 1;
    }
    return zooms;
}

} // namespace pal
