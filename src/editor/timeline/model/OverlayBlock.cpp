#include "editor/timeline/model/OverlayBlock.h"

#include "editor/timeline/model/TimelineLabels.h"
#include "features/overlays/MediaOverlayEngine.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace pal::timeline {
namespace OverlayBlock {

TimedBlock::Placement placement(const MediaOverlay& overlay, const TimelineGeometry& geometry, double trackHeight)
{
    return TimedBlock::placement(overlay.startTime, overlay.startTime + overlay.duration, geometry, trackHeight);
}

Label label(const MediaOverlay& overlay)
{
    if (!overlay.effect) {
        const bool video = MediaOverlayEngine::isVideoPath(overlay.mediaPath);
        return {video ? "video.fill" : "photo.fill", timelineSecondsLabel(overlay.duration)};
    }
    return std::visit(
        [](const auto& effect) -> Label {
            using T = std::decay_t<decltype(effect)>;
            if constexpr (std::is_same_v<T, OverlayEffect::Blur>)
                return {"eye.slash", "Blur"};
            else if constexpr (std::is_same_v<T, OverlayEffect::Text>)
                return {"textformat", effect.style.text.empty() ? "Text" : effect.style.text};
            else
                return {"highlighter", "Highlight"};
        },
        overlay.effect->value);
}

} // namespace OverlayBlock

OverlayBlockDrag::OverlayBlockDrag(const MediaOverlay& overlay, const TimelineGeometry& geometry,
                                   double timelineDuration, double trackHeight, QPointF pressAt)
    : m_original(overlay)
    , m_geometry(geometry)
    , m_timelineDuration(timelineDuration)
    , m_pressAt(pressAt)
{
    const auto block = OverlayBlock::placement(overlay, geometry, trackHeight);
    m_kind = TimedBlock::dragKind(pressAt.x() - block.x, block.width);
}

OverlayBlockDrag::Step OverlayBlockDrag::moveTo(QPointF at, const TimelineSmartGuideContext& guides) const
{
    if (!(std::abs(at.x() - m_pressAt.x()) >= TimedBlock::moveDeadZone))
        return {std::nullopt, GuideUpdate::hide()};
    const MediaOverlay& o = m_original;
    const double t = TimedBlock::pointerTime(m_geometry, at.x());
    const SnapOwner excluded[] = {SnapOwner::overlay(o.id)};
    const double threshold = TimelineSmartGuideContext::snapThreshold;
    MediaOverlay u = o;
    std::optional<double> guide;
    switch (m_kind) {
    case TimedBlock::DragKind::move: {
        const double moved = m_geometry.timeBetween(m_pressAt.x(), at.x());
        const double maxStart = m_timelineDuration - o.duration;
        const double s = std::max(0.0, std::min(o.startTime + moved, maxStart));
        const auto snapped = snappedMove(s, s + o.duration, 0, std::max(0.0, maxStart), guides.geometry, threshold,
                                         guides.targetList(), excluded);
        u.startTime = snapped.start;
        guide = snapped.guide;
        break;
    }
    case TimedBlock::DragKind::resizeStart: {
        const double e = o.startTime + o.duration;
        const double s = std::max(0.0, std::min(t, e - OverlayBlock::minimumDuration));
        const auto snapped = snappedEdge(s, 0, std::max(0.0, e - OverlayBlock::minimumDuration), guides.geometry,
                                         threshold, guides.targetList(), excluded);
        u.startTime = snapped.value;
        u.duration = e - snapped.value;
        guide = snapped.guide;
        break;
    }
    case TimedBlock::DragKind::resizeEnd: {
        const double s = o.startTime;
        const double e = std::max(s + OverlayBlock::minimumDuration, std::min(t, m_timelineDuration));
        const auto snapped = snappedEdge(e, std::min(s + OverlayBlock::minimumDuration, m_timelineDuration),
                                         m_timelineDuration, guides.geometry, threshold, guides.targetList(), excluded);
        u.duration = snapped.value - s;
        guide = snapped.guide;
        break;
    }
    }
    return {u, GuideUpdate::show(guide)};
}

} // namespace pal::timeline
