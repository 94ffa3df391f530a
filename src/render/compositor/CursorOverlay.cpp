#include "render/compositor/CursorOverlay.h"

#include "project/ScreenProjection.h"

#include <algorithm>

namespace pal {
namespace {

double restOpacity(const CursorSmoother& smoother, const CursorSettings& settings, double t)
{
    if (!settings.effectiveAutoHideStatic())
        return 1;
    const double fade = (smoother.stationaryDuration(t) - CursorOverlay::restFadeDelaySeconds)
                        / CursorOverlay::restFadeSeconds;
    return fade > 0 ? 1 - std::min(fade, 1.0) : 1;
}

CursorType shapeAt(const CursorSmoother& smoother, double t)
{
    const auto& samples = smoother.moveSamples();
    if (samples.empty())
        return CursorType::arrow;
    const auto last = std::ptrdiff_t(samples.size()) - 1;
    return samples[std::size_t(std::clamp(smoother.lastSampleIndex(t), std::ptrdiff_t(0), last))].cursorType;
}

const CursorEvent* latestClick(const RecentEventScan<CursorEvent>& events, double t, double window)
{
    if (!(window > 0))
        return nullptr;
    return events.latest(t, window, [](const CursorEvent& e) { return e.event == CursorEventKind::leftClick; });
}

} // namespace

std::optional<QPointF> pointInCrop(QPointF sourcePoint, const CropRegion& crop)
{
    const CropRegion k = crop.clamped();
    const double x = sourcePoint.x();
    const double y = sourcePoint.y();
    if (!(k.x <= x && x <= k.x + k.width && k.y <= y && y <= k.y + k.height))
        return std::nullopt;
    return QPointF((x - k.x) / k.width, (y - k.y) / k.height);
}

CursorFrameState cursorFrameState(const CursorSmoother& smoother, const RecentEventScan<CursorEvent>& events,
                                  const CursorSettings& settings, double t, double duration, const CropRegion& crop)
{
    CursorFrameState state;
    if (const auto p = smoother.position(t, settings, duration)) {
        state.position = pointInCrop(*p, crop);
        if (state.position) {
            for (const CursorTrailSample& sample : smoother.trailSamples(t, settings, duration))
                if (const auto q = pointInCrop(sample.position, crop))
                    state.trail.push_back({*q, sample.opacity, sample.motionIntensity});
        }
    }
    state.cursorType = shapeAt(smoother, t);
    state.opacity = restOpacity(smoother, settings, t);

    const ClickVisualEffect effect = settings.effectiveClickVisualEffect();
    if (const CursorEvent* click = latestClick(events, t, ClickEffectRing::lifetimeSeconds(effect))) {
        state.clickPosition = pointInCrop({click->x, click->y}, crop);
        if (state.clickPosition)
            state.clickRings = ClickEffectRing::rings(effect, t - click->timestamp);
    }
    const CursorClickReactionLevel level = settings.effectiveClickReactionLevel();
    if (const CursorEvent* click = latestClick(events, t, clickReactionLifetimeSeconds(level)))
        state.scale = clickReactionScale(level, t - click->timestamp);
    return state;
}

QPointF CanvasPlacement::zoomCenter() const
{
    const QPointF c = zoom.centerPoint(contentRect, canvasSize, crop);
    if (zoom.centerSpace != ZoomCenterSpace::source)
        return c;
    return projectedPoint(pose, c, contentRect, canvasSize);
}

QPointF CanvasPlacement::place(QPointF pointInContent) const
{
    const QPointF onCard(contentRect.x() + contentRect.width() * pointInContent.x(),
                         contentRect.y() + contentRect.height() * pointInContent.y());
    const QPointF posed = projectedPoint(pose, onCard, contentRect, canvasSize);
    const QPointF c = zoomCenter();
    return c + zoom.scale * (posed - c);
}

bool runHidesCursor(const TimelineMapper::Run& run, std::span<const ClipSegment> segments)
{
    if (!run.segmentID)
        return false;
    const auto piece = std::ranges::find(segments, *run.segmentID, &ClipSegment::id);
    return piece != segments.end() && piece->hidesCursor.value_or(false);
}

bool segmentHidesCursor(double t, std::span<const TimelineMapper::Run> runs, std::span<const ClipSegment> segments)
{
    if (runs.empty())
        return false;
    const auto inForce = std::ranges::find_if(runs, [t](const TimelineMapper::Run& r) { return r.timelineEnd > t; });
    const TimelineMapper::Run& run = inForce != runs.end() ? *inForce : runs.back();
    return !run.isGap && runHidesCursor(run, segments);
}

} // namespace pal
