#include "editor/timeline/model/TimelineViewport.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {

double TimelineViewport::maxZoom(double w, double d)
{
    const double width = w > 1 ? w : 1.0; // NaN as 1
    const double zoom = maxPointsPerSecond / (width / d);
    return zoom > minZoom ? zoom : minZoom;
}

double TimelineViewport::clampedZoom(double z, double w, double d)
{
    if (std::isnan(z))
        return minZoom;
    return std::min(maxZoom(w, d), std::max(z, minZoom));
}

double TimelineViewport::contentWidth(double w) const
{
    return std::max(w, w * zoomLevel);
}

double TimelineViewport::defaultZoomAnchor(double playheadTime, double w, double d) const
{
    const double x = playheadTime / d * contentWidth(w) - scrollX;
    if (0 <= x && x <= w)
        return x;
    return w * 0.5;
}

std::optional<double> TimelineViewport::zoomed(double z, std::optional<double> anchorX, double w, double d,
                                               double playheadTime)
{
    if (!(w > 1) || std::isnan(z))
        return std::nullopt;
    double anchor = anchorX && !std::isnan(*anchorX) ? *anchorX : defaultZoomAnchor(playheadTime, w, d);
    anchor = std::min(w, std::max(anchor, 0.0));
    const double newZoom = clampedZoom(z, w, d);
    if (std::abs(newZoom - zoomLevel) <= 0.0001)
        return std::nullopt;
    const double oldZoom = zoomLevel;
    zoomLevel = newZoom;
    if (newZoom <= minZoom + 0.001) {
        scrollX = 0;
        return 0.0;
    }
    if (oldZoom <= 0)
        return scrollX;
    return newZoom / oldZoom * (anchor + scrollX) - anchor;
}

TimelineViewport::Resize TimelineViewport::resized(double storedW, double newW, double d, double playheadTime)
{
    if (!(newW > 1) || !(std::abs(newW - storedW) > 0.5))
        return {};
    if (!(storedW > 1))
        return {true, std::nullopt};
    const double oldContent = std::max(storedW, storedW * zoomLevel);
    double anchor = playheadTime / d * oldContent - scrollX;
    if (!(0 <= anchor && anchor <= storedW))
        anchor = storedW * 0.5;
    const double newZoom = std::min(std::max(minZoom, maxPointsPerSecond * d / newW), zoomLevel);
    zoomLevel = newZoom;
    if (newZoom <= minZoom + 0.001) {
        scrollX = 0;
        return {true, 0.0};
    }
    return {true, (anchor + scrollX) * (newZoom * newW / oldContent) - (newW / storedW) * anchor};
}

void TimelineViewport::firstShown(double w, double d)
{
    zoomLevel = clampedZoom(zoomLevel, w, d);
}

void TimelineViewport::scrolled(double x)
{
    scrollX = x > 0 ? x : 0.0; // NaN as 0
}

} // namespace pal::timeline
