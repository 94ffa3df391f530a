#include "features/zoomcursor/zoom/ZoomEngine.h"

#include "features/zoomcursor/zoom/ThresholdCheckpoints.h"
#include "project/ScreenProjection.h"

#include <algorithm>

namespace pal {
namespace {

double halfHold(const ZoomEvent& event)
{
    return event.effectiveHoldDuration() / 2;
}

// The zoom cut to lo...hi; its ramps keep their lengths unless together they no longer fit, then
// both shrink by the same factor.
ZoomEvent adapted(const ZoomEvent& event, double lo, double hi)
{
    const double start = std::max(event.start, lo);
    const double end = std::min(event.end, hi);
    if (!((event.end > hi || event.start < lo) && start < end))
        return event;
    const double h = halfHold(event);
    const double rampIn = std::max(0.0, std::max(event.start, event.peak - h) - event.start);
    const double rampOut = std::max(0.0, event.end - std::min(event.peak + h, event.end));
    const double length = end - start;
    double factor = 1;
    if (rampIn + rampOut > length && rampIn + rampOut > 0)
        factor = length / (rampIn + rampOut);
    const double rampInEnd = start + rampIn * factor;
    const double rampOutStart = end - rampOut * factor;
    ZoomEvent out = event;
    out.start = start;
    out.end = end;
    out.holdDuration = std::max(rampOutStart - rampInEnd, 0.0);
    out.peak = (rampInEnd + rampOutStart) / 2;
    return out;
}

} // namespace

PointerSource recordedPointer(const CursorSmoother& smoother, const CursorSettings& settings, double trimEnd)
{
    return [&smoother, &settings, trimEnd](double t) { return smoother.position(t, settings, trimEnd); };
}

PointerSourceKey recordedPointerKey(const CursorSmoother& smoother, const CursorSettings& settings, double trimEnd)
{
    return {smoother.contentId(), settings.effectiveSmoothingLevel(), settings.effectiveLoopPosition(), trimEnd};
}

ZoomEngine::ZoomEngine() : m_checkpoints(std::make_shared<ThresholdCheckpointStore>(0)) {}

ZoomEngine::ZoomEngine(std::vector<ZoomEvent> events, const TimelineMapper& mapper)
    : m_events(std::move(events))
{
    m_checkpoints = std::make_shared<ThresholdCheckpointStore>(m_events.size());
    const auto& runs = mapper.contentRuns();
    if (runs.empty())
        return;
    double lo = runs.front().sourceStart;
    double hi = runs.front().sourceEnd;
    for (const auto& run : runs) {
        lo = std::min(lo, run.sourceStart);
        hi = std::max(hi, run.sourceEnd);
    }
    if (!(lo < hi))
        return;
    for (ZoomEvent& event : m_events)
        event = adapted(event, lo, hi);
}

const ZoomEvent* ZoomEngine::activeEvent(double t) const
{
    const ZoomEvent* active = nullptr;
    for (const ZoomEvent& event : m_events) {
        if (event.start <= t && event.end >= t && (!active || event.start > active->start))
            active = &event;
    }
    return active;
}

ZoomState ZoomEngine::eventState(const ZoomEvent& event, ZoomCenterSpace space, double t, QPointF center)
{
    const double h = halfHold(event);
    const double rampInEnd = std::max(event.start, event.peak - h);
    const double rampOutStart = std::min(event.peak + h, event.end);
    double scale = event.scale;
    if (t <= rampInEnd) {
        const double u = rampInEnd - event.start > 0 ? (t - event.start) / (rampInEnd - event.start) : 1;
        scale = 1 + (event.scale - 1) * smootherstep(u);
    } else if (!(t < rampOutStart)) {
        const double u = event.end - rampOutStart > 0 ? (t - rampOutStart) / (event.end - rampOutStart) : 1;
        scale = event.scale + (1 - event.scale) * smootherstep(u);
    }
    return {scale, center, space, event.scale, event.effectiveEdgeSnap()};
}

ZoomState ZoomEngine::trackedEventState(const ZoomEvent& event, double t, const PointerSource& pointer)
{
    if (!(event.start < t && t < event.end))
        return ZoomState::identity();
    const QPointF stored(event.centerX, event.centerY);
    switch (event.effectiveTrackingMode()) {
    case ZoomTrackingMode::cursor:
        return eventState(event, ZoomCenterSpace::source, t, pointer(t).value_or(stored));
    case ZoomTrackingMode::region:
        return eventState(event, event.centerSpace.value_or(ZoomCenterSpace::source), t, stored);
    case ZoomTrackingMode::followLine:
        return eventState(event, event.centerSpace.value_or(ZoomCenterSpace::source), t, followLineCenter(event, t));
    case ZoomTrackingMode::threshold: {
        ThresholdCheckpoints replayed;
        return eventState(event, ZoomCenterSpace::source, t,
                          thresholdCentersFromCheckpoints(event, t, 0, pointer, replayed).current);
    }
    }
    return ZoomState::identity();
}

ThresholdCenters ZoomEngine::followedCenters(const ZoomEvent& event, double t, double dt, const PointerSource& pointer,
                                             const std::optional<PointerSourceKey>& key) const
{
    if (!key || !m_checkpoints) {
        ThresholdCheckpoints replayed;
        return thresholdCentersFromCheckpoints(event, t, dt, pointer, replayed);
    }
    const std::size_t zoom = std::size_t(&event - m_events.data());
    const std::shared_ptr<ThresholdCheckpoints> kept = m_checkpoints->forZoom(zoom, *key);
    return thresholdCentersFromCheckpoints(event, t, dt, pointer, *kept);
}

ZoomFrameState ZoomEngine::previewState(double t, const PointerSource& pointer,
                                        const std::optional<PointerSourceKey>& key) const
{
    const ZoomEvent* event = activeEvent(t);
    if (!event)
        return {};
    if (event->effectiveTrackingMode() != ZoomTrackingMode::threshold)
        return {trackedEventState(*event, t, pointer), ZoomMotionBlurSample::none()};
    const double intensity = event->effectiveMotionBlurIntensity();
    const bool blurred = intensity > 0;
    if (!(event->start < t && t < event->end))
        return {ZoomState::identity(), blurred ? ZoomMotionBlurSample{ZoomState::identity(), intensity}
                                               : ZoomMotionBlurSample::none()};
    const ThresholdCenters centers = followedCenters(*event, t, blurred ? motionBlurStepSeconds : 0, pointer, key);
    const ZoomState state = eventState(*event, ZoomCenterSpace::source, t, centers.current);
    if (!blurred)
        return {state, ZoomMotionBlurSample::none()};
    ZoomState previous = state;
    previous.center = centers.previous;
    return {state, {previous, intensity}};
}

ZoomFrameState ZoomEngine::renderState(double t, const CursorSmoother& smoother, const CursorSettings& settings,
                                       double trimEnd) const
{
    return previewState(t, recordedPointer(smoother, settings, trimEnd), recordedPointerKey(smoother, settings, trimEnd));
}

} // namespace pal
