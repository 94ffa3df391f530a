#include "editor/timeline/model/ZoomBlock.h"

#include "editor/timeline/model/TimelineLabels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace pal::timeline {
namespace ZoomBlock {

Profile profile(const ZoomEvent& zoom)
{
    const double halfHold = zoom.holdDuration ? std::max(0.0, *zoom.holdDuration) / 2 : 0.0;
    Profile p;
    p.holdStart = std::max(zoom.start, zoom.peak - halfHold);
    p.holdEnd = std::min(zoom.end, zoom.peak + halfHold);
    p.rampIn = std::max(0.0, p.holdStart - zoom.start);
    p.rampOut = std::max(0.0, zoom.end - p.holdEnd);
    return p;
}

TimedBlock::Placement placement(const ZoomEvent& zoom, const TimelineGeometry& geometry, double trackHeight)
{
    return TimedBlock::placement(zoom.start, zoom.end, geometry, trackHeight);
}

RampPositions rampPositions(const ZoomEvent& zoom, double width)
{
    const Profile p = profile(zoom);
    const double span = std::max(0.001, zoom.end - zoom.start);
    return {std::min(std::max(4.0, width * (p.holdStart - zoom.start) / span), width - 4),
            std::min(std::max(4.0, width * (p.holdEnd - zoom.start) / span), width - 4)};
}

RampGraph rampGraph(const ZoomEvent& zoom, double width, double height)
{
    const RampPositions ramps = rampPositions(zoom, width);
    RampGraph g;
    g.a = {5, height - 5};
    g.b = {ramps.rampInX, 5};
    g.c = {ramps.rampOutX, 5};
    g.d = {width - 5, height - 5};
    g.rampInControl1 = {g.a.x() + 0.42 * (g.b.x() - g.a.x()), g.a.y()};
    g.rampInControl2 = {g.a.x() + 0.58 * (g.b.x() - g.a.x()), g.b.y()};
    g.rampOutControl1 = {g.c.x() + 0.42 * (g.d.x() - g.c.x()), g.c.y()};
    g.rampOutControl2 = {g.c.x() + 0.58 * (g.d.x() - g.c.x()), g.d.y()};
    return g;
}

std::string label(const ZoomEvent& zoom)
{
    return zoomScaleLabel(zoom.scale);
}

std::string symbol(const ZoomEvent& zoom)
{
    switch (zoom.trackingMode.value_or(ZoomTrackingMode::region)) {
    case ZoomTrackingMode::cursor:
        return "cursorarrow.motionlines";
    case ZoomTrackingMode::followLine:
        return "scribble.variable";
    case ZoomTrackingMode::threshold:
        return "scope";
    case ZoomTrackingMode::region:
        break;
    }
    return "hand.draw";
}

} // namespace ZoomBlock

ZoomBlockDrag::ZoomBlockDrag(const ZoomEvent& zoom, const TimelineGeometry& geometry, double lowerBound,
                             double upperBound, double trackHeight, QPointF pressAt)
    : m_original(zoom)
    , m_geometry(geometry)
    , m_lowerBound(lowerBound)
    , m_upperBound(upperBound)
    , m_pressAt(pressAt)
{
    const auto block = ZoomBlock::placement(zoom, geometry, trackHeight);
    m_kind = TimedBlock::dragKind(pressAt.x() - block.x, block.width);
}

ZoomBlockDrag::Step ZoomBlockDrag::moveTo(QPointF at, const TimelineSmartGuideContext& guides) const
{
    if (!(std::abs(at.x() - m_pressAt.x()) >= TimedBlock::moveDeadZone))
        return {std::nullopt, GuideUpdate::hide()};
    const ZoomEvent& o = m_original;
    const ZoomBlock::Profile p = ZoomBlock::profile(o);
    const double t = TimedBlock::pointerTime(m_geometry, at.x());
    const SnapOwner excluded[] = {SnapOwner::zoom(o.id)};
    const double threshold = TimelineSmartGuideContext::snapThreshold;
    const double lower = m_lowerBound;
    const double upper = m_upperBound;
    ZoomEvent u = o;
    std::optional<double> guide;
    switch (m_kind) {
    case TimedBlock::DragKind::move: {
        const double moved = m_geometry.timeBetween(m_pressAt.x(), at.x());
        const double length = o.end - o.start;
        const double s = std::max(lower, std::min(o.start + moved, upper - length));
        const auto snapped = snappedMove(s, s + length, lower, std::max(lower, upper - length), guides.geometry,
                                         threshold, guides.targetList(), excluded);
        u.start = snapped.start;
        u.peak = snapped.start + (o.peak - o.start);
        u.end = snapped.end;
        guide = snapped.guide;
        break;
    }
    case TimedBlock::DragKind::resizeStart: {
        const double latest = p.holdEnd - p.rampIn;
        const double s = std::max(lower, std::min(t, latest));
        const auto snapped =
            snappedEdge(s, lower, std::max(lower, latest), guides.geometry, threshold, guides.targetList(), excluded);
        const double hold = std::max(0.0, p.holdEnd - p.rampIn - snapped.value);
        u.start = snapped.value;
        u.holdDuration = hold;
        u.peak = p.holdEnd - hold / 2;
        guide = snapped.guide;
        break;
    }
    case TimedBlock::DragKind::resizeEnd: {
        const double earliest = p.holdStart + p.rampOut;
        const double e = std::min(upper, std::max(t, earliest));
        const auto snapped =
            snappedEdge(e, std::min(upper, earliest), upper, guides.geometry, threshold, guides.targetList(), excluded);
        const double hold = std::max(0.0, snapped.value - p.rampOut - p.holdStart);
        u.end = snapped.value;
        u.holdDuration = hold;
        u.peak = p.holdStart + hold / 2;
        guide = snapped.guide;
        break;
    }
    }
    return {u, GuideUpdate::show(guide)};
}

} // namespace pal::timeline
