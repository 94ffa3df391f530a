#include "editor/inspectors/look/ZoomEdits.h"

#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"
#include "project/Limited.h"

#include <algorithm>
#include <cmath>

namespace pal::zoominspector {

namespace {

// The automatic regions of the toggle: a 0.5-s lead, 2 s held past the last click, twice the
// size, clicks less than 5 s apart in one region.
constexpr AutomaticZoomParameters automaticParameters{0.5, 2.0, 2.0, 5.0};

ZoomEvent rebuilt(ZoomEvent zoom, double halfHold, double transition, double duration)
{
    zoom.start = std::max(zoom.peak - halfHold - transition, 0.0);
    const double end = zoom.peak + halfHold + transition;
    zoom.end = duration > 0 ? std::min(end, duration) : end;
    return zoom;
}

} // namespace

ZoomTiming timing(const ZoomEvent& zoom)
{
    ZoomTiming result;
    result.hold = zoom.effectiveHoldDuration();
    const double halfHold = result.hold * 0.5;
    result.rampIn = std::max(zoom.start, zoom.peak - halfHold) - zoom.start;
    result.rampOut = zoom.end - std::min(zoom.peak + halfHold, zoom.end);
    result.transition = (result.rampIn + result.rampOut) * 0.5;
    return result;
}

ZoomEvent withHold(ZoomEvent zoom, double hold, double duration)
{
    const double newHold = limited(hold, 0, maximumHoldSeconds);
    const double transition = std::max(timing(zoom).transition, 0.0);
    zoom.holdDuration = newHold;
    return rebuilt(std::move(zoom), newHold / 2, transition, duration);
}

ZoomEvent withTransition(ZoomEvent zoom, double transition, double duration)
{
    const double newTransition = limited(transition, 0, maximumTransitionSeconds);
    const double halfHold = zoom.effectiveHoldDuration() * 0.5;
    return rebuilt(std::move(zoom), halfHold, newTransition, duration);
}

ZoomEvent withTimingOf(ZoomEvent target, const ZoomEvent& source, double duration)
{
    const ZoomTiming given = timing(source);
    target.holdDuration = given.hold;
    return rebuilt(std::move(target), given.hold * 0.5, std::max(given.transition, 0.0), duration);
}

double speedBlurSliderValue(const ZoomEvent& zoom)
{
    return std::min(zoom.effectiveMotionBlurIntensity() / fullSpeedBlurIntensity, 1.0);
}

ZoomEvent withSpeedBlurSliderValue(ZoomEvent zoom, double sliderValue)
{
    zoom.motionBlurIntensity = sliderValue > 0 ? std::min(sliderValue, 1.0) * fullSpeedBlurIntensity : 0.0;
    return zoom;
}

double edgeSnapValue(const ZoomEvent& zoom) { return zoom.effectiveEdgeSnap(); }

ZoomEvent withEdgeSnap(ZoomEvent zoom, double edgeSnap)
{
    zoom.edgeSnap = limited(edgeSnap, 0, ZoomEvent::maximumEdgeSnap);
    return zoom;
}

ZoomTrackingMode shownTrackingMode(const ZoomEvent& zoom, bool hasCursorMovement)
{
    const ZoomTrackingMode mode = zoom.effectiveTrackingMode();
    if (mode == ZoomTrackingMode::cursor && !hasCursorMovement)
        return ZoomTrackingMode::region;
    return mode;
}

ZoomEvent withTrackingMode(ZoomEvent zoom, ZoomTrackingMode mode, bool hasCursorMovement)
{
    zoom.trackingMode = mode == ZoomTrackingMode::cursor && !hasCursorMovement ? ZoomTrackingMode::region : mode;
    return zoom;
}

bool hasAutomaticZooms(std::span<const ZoomEvent> zooms)
{
    return std::ranges::any_of(zooms, &ZoomEvent::isAutomatic);
}

std::vector<ZoomEvent> withAutomaticZooms(std::span<const ZoomEvent> zooms, bool on, std::span<const CursorEvent> clicks)
{
    std::vector<ZoomEvent> result;
    if (on)
        result = automaticZoomEvents(clicks, automaticParameters);
    for (const ZoomEvent& zoom : zooms)
        if (!zoom.isAutomatic)
            result.push_back(zoom);
    return result;
}

ZoomEvent placeholderZoom()
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.scale = 1.0;
    zoom.isAutomatic = true;
    return zoom;
}

} // namespace pal::zoominspector
