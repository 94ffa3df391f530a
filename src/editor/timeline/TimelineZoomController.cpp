#include "editor/timeline/TimelineZoomController.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {

TimelineZoomController::TimelineZoomController(Sources sources)
    : m_sources(std::move(sources))
{
}

double TimelineZoomController::duration() const
{
    const double d = m_sources.duration ? m_sources.duration() : 0.0;
    return d > 0.01 ? d : 0.01;
}

double TimelineZoomController::maximumZoomLevel() const
{
    return TimelineViewport::maxZoom(m_viewportWidth, duration());
}

void TimelineZoomController::scrollTo(double x, bool animated)
{
    if (m_scroller)
        m_scroller->scrollTo(x, animated);
}

void TimelineZoomController::changed()
{
    if (m_onChange)
        m_onChange();
}

void TimelineZoomController::setZoomLevel(double level, std::optional<double> anchorX)
{
    const double playhead = m_sources.playhead ? m_sources.playhead() : 0.0;
    const auto target = m_viewport.zoomed(level, anchorX, m_viewportWidth, duration(), playhead);
    if (!target)
        return;
    // The offset follows through the strip's report; without a strip only the minimum resets it.
    changed();
    scrollTo(*target, false);
}

void TimelineZoomController::handleMagnify(double magnification, double anchorX)
{
    const double factor = std::max(minimumPinchFactor, 1.0 + magnification);
    if (std::isnan(factor))
        return;
    setZoomLevel(m_viewport.zoomLevel * factor, anchorX);
}

void TimelineZoomController::handleZoomScroll(double factor, double anchorX)
{
    if (!std::isfinite(factor) || factor <= 0)
        return;
    setZoomLevel(m_viewport.zoomLevel * factor, anchorX);
}

void TimelineZoomController::handleScroll(double x)
{
    const double before = m_viewport.scrollX;
    m_viewport.scrolled(x);
    if (m_viewport.scrollX != before)
        changed();
}

void TimelineZoomController::viewportDidAppear(double width)
{
    m_viewportWidth = std::max(1.0, width);
    m_viewport.firstShown(m_viewportWidth, duration());
    changed();
}

void TimelineZoomController::viewportWidthDidChange(double width)
{
    const double playhead = m_sources.playhead ? m_sources.playhead() : 0.0;
    const auto resize = m_viewport.resized(m_viewportWidth, width, duration(), playhead);
    if (!resize.storeWidth)
        return;
    m_viewportWidth = width;
    changed();
    if (resize.scrollTo)
        scrollTo(*resize.scrollTo, false);
}

void TimelineZoomController::durationDidChange()
{
    const double clamped = std::min(maximumZoomLevel(), m_viewport.zoomLevel);
    if (clamped == m_viewport.zoomLevel)
        return;
    m_viewport.zoomLevel = clamped;
    changed();
}

void TimelineZoomController::revealPlayhead(bool animated)
{
    const double w = m_viewportWidth;
    if (w <= 1)
        return;
    const double cw = w * m_viewport.zoomLevel;
    if (cw <= w + 0.5)
        return;
    const double d = duration();
    const double t = m_sources.playhead ? m_sources.playhead() : 0.0;
    const double p = d > 0 ? cw * (t / d) : 0.0;
    const double rel = p - m_viewport.scrollX;
    if (revealBandLow * w <= rel && rel <= revealBandHigh * w)
        return;
    scrollTo(p - 0.5 * w, animated);
}

void TimelineZoomController::followPlayheadStep()
{
    const double w = m_viewportWidth;
    const double z = m_viewport.zoomLevel;
    if (!(m_sources.isPlaying && m_sources.isPlaying()) || z <= TimelineViewport::minZoom + 0.001 || w <= 1)
        return;
    const double d = duration();
    const double t = m_sources.playhead ? m_sources.playhead() : 0.0;
    const double p = d > 0 ? w * z * (t / d) : 0.0;
    const double rel = p - m_viewport.scrollX;
    if (followBandLow * w <= rel && rel <= followBandHigh * w && !m_isFollowing)
        return;
    m_isFollowing = true;
    const double target = std::round(p - 0.5 * w);
    if (!m_lastFollowScrollX || std::abs(*m_lastFollowScrollX - target) >= 1.0) {
        m_lastFollowScrollX = target;
        scrollTo(target, false);
    }
    if (std::abs(rel - 0.5 * w) < 1.0) {
        m_isFollowing = false;
        m_lastFollowScrollX.reset();
    }
}

} // namespace pal::timeline
