#include "features/zoomcursor/zoom/ZoomState.h"

#include <algorithm>

namespace pal {
namespace {

// The centre as a share (u, v) of the crop, limited to the crop.
QPointF shareOfCrop(QPointF center, const CropRegion& cropRegion)
{
    const CropRegion c = cropRegion.clamped(CropRegion::defaultMinimumSize, CropRegion::defaultMinimumSize);
    return {std::clamp((center.x() - c.x) / c.width, 0.0, 1.0), std::clamp((center.y() - c.y) / c.height, 0.0, 1.0)};
}

QPointF onFrame(const QRectF& screenFrame, QPointF share)
{
    return {screenFrame.x() + screenFrame.width() * share.x(), screenFrame.y() + screenFrame.height() * share.y()};
}

} // namespace

QPointF ZoomState::centerPoint(const QRectF& screenFrame, QSizeF canvasSize, const CropRegion& cropRegion) const
{
    if (centerSpace == ZoomCenterSpace::canvas)
        return {std::clamp(center.x(), 0.0, 1.0) * canvasSize.width(),
                std::clamp(center.y(), 0.0, 1.0) * canvasSize.height()};
    return onFrame(screenFrame, shareOfCrop(center, cropRegion));
}

QPointF ZoomState::edgeSnappedCenter(const QRectF& screenFrame, QSizeF canvasSize, const CropRegion& cropRegion) const
{
    const double w = canvasSize.width();
    const double h = canvasSize.height();
    if (!(edgeSnap > 0) || centerSpace != ZoomCenterSpace::source || !(scale > 1) || !(peakScale > 1) || !(w > 0)
        || !(h > 0) || !(screenFrame.width() > 0) || !(screenFrame.height() > 0))
        return {};
    const double margin = std::min(edgeSnap, ZoomEvent::maximumEdgeSnap);
    const double progress = (scale - 1) / (peakScale - 1);
    if (!(progress > 0))
        return {};
    const double p = std::min(progress, 1.0);
    const QPointF point = onFrame(screenFrame, shareOfCrop(center, cropRegion));
    const double px = point.x() / w;
    const double py = point.y() / h;
    const double tx = std::min(std::max(px, margin), 1 - margin);
    const double ty = std::min(std::max(py, margin), 1 - margin);
    return {(tx - px) * w * p, (ty - py) * h * p};
}

} // namespace pal
