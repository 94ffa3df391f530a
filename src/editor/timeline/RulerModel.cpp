#include "editor/timeline/RulerModel.h"

#include "editor/timeline/model/TimelineLabels.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {

namespace Ruler {

Ticks ticks(const TimelineGeometry& geometry, double scrollX, double viewportWidth, double clipTimelineDuration)
{
    Ticks out;
    const double d = geometry.duration;
    const double w = geometry.width;
    const double o = geometry.origin;
    out.interval = timelineTickInterval(w / d, minimumLabelSpacing);
    const double interval = out.interval;
    const double visibleStart = w > 0 ? (scrollX / w) * d + o : o;
    const double lower = std::max(o, visibleStart - interval);
    const double visibleEnd = w > 0 ? ((scrollX + viewportWidth) / w) * d + o : o;
    const double upper = std::min(visibleEnd + interval, clipTimelineDuration);
    double k = std::floor((lower - o) / interval);
    if (!(k >= 0))
        k = 0;
    const double first = o + k * interval;
    const double last = std::max(first, upper);
    if (!std::isfinite(first) || !std::isfinite(last))
        return out;
    for (double i = 0;; ++i) {
        const double t = first + i * interval;
        if (!(t <= last))
            break;
        out.major.push_back(t);
    }
    const double quarter = interval / 4;
    for (double j = 0;; ++j) {
        const double t = first + j * quarter;
        if (!(t <= last))
            break;
        const double r = std::fmod(t - first, interval);
        if (r > 0.0001 && r < interval - 0.0001)
            out.minor.push_back(t);
    }
    return out;
}

double labelCentreX(double x, double contentWidth)
{
    return std::min(std::max(labelInset, contentWidth - labelInset), std::max(x, labelInset));
}

double scrubTime(const TimelineGeometry& geometry, double x)
{
    const double o = geometry.origin;
    if (!(geometry.width > 0))
        return o;
    const double t = std::min(x / geometry.width * geometry.duration + o, geometry.duration + o);
    return t >= o ? t : o;
}

} // namespace Ruler

RulerScrub::RulerScrub(Target target)
    : m_target(std::move(target))
{
}

bool RulerScrub::change(double contentX, const TimelineGeometry& geometry, double scrollX, double viewportWidth)
{
    const bool began = !m_viewportX;
    if (m_target.scrub)
        m_target.scrub(Ruler::scrubTime(geometry, contentX));
    m_viewportX = contentX - scrollX;
    m_startViewportWidth = viewportWidth;
    return began;
}

void RulerScrub::end()
{
    if (!m_viewportX)
        return;
    m_viewportX.reset();
    if (m_target.endScrubbing)
        m_target.endScrubbing();
}

std::optional<double> RulerScrub::tick(const Strip& strip)
{
    if (!m_viewportX)
        return std::nullopt;
    const double p = *m_viewportX;
    const double v = m_startViewportWidth;
    if (v <= 1 || strip.viewportWidth <= 1)
        return std::nullopt;
    const double margin = Ruler::autoScrollEdgeMargin;
    double depth = 0;
    double direction = 0;
    if (p < margin) {
        depth = (margin - p) / margin;
        direction = -1;
    } else if (p > v - margin) {
        depth = (p - (v - margin)) / margin;
        direction = 1;
    } else {
        return std::nullopt;
    }
    const double factor = std::min(depth, 1.0);
    if (!(factor > 0))
        return std::nullopt;
    const double content = strip.viewportWidth * strip.zoomLevel;
    const double largest = std::max(0.0, content - strip.viewportWidth);
    const double step = factor * direction * Ruler::autoScrollMaxSpeed * Ruler::autoScrollTickInterval;
    const double next = std::min(largest, std::max(0.0, strip.scrollX + step));
    if (std::abs(next - strip.scrollX) <= 0.01)
        return std::nullopt;
    if (m_target.scrollTo)
        m_target.scrollTo(next);
    if (m_target.scrub) {
        const double d = strip.duration;
        const double t = content > 0 ? std::clamp((p + next) / content * d, 0.0, d) : 0.0;
        m_target.scrub(t);
    }
    return next;
}

} // namespace pal::timeline
