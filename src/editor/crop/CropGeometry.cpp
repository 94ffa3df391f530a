#include "editor/crop/CropGeometry.h"

#include <algorithm>
#include <cmath>

namespace pal {

QRectF cropSelectionRect(const CropRegion& r, const QRectF& f)
{
    return {f.x() + r.x * f.width(), f.y() + r.y * f.height(), r.width * f.width(), r.height * f.height()};
}

QPointF cropHandlePosition(CropResizeHandle handle, const QRectF& s)
{
    switch (handle) {
    case CropResizeHandle::topLeft: return s.topLeft();
    case CropResizeHandle::top: return {s.center().x(), s.top()};
    case CropResizeHandle::topRight: return {s.right(), s.top()};
    case CropResizeHandle::right: return {s.right(), s.center().y()};
    case CropResizeHandle::bottomRight: return {s.right(), s.bottom()};
    case CropResizeHandle::bottom: return {s.center().x(), s.bottom()};
    case CropResizeHandle::bottomLeft: return {s.left(), s.bottom()};
    case CropResizeHandle::left: return {s.left(), s.center().y()};
    }
    return s.center();
}

bool isCornerHandle(CropResizeHandle handle)
{
    return handle == CropResizeHandle::topLeft || handle == CropResizeHandle::topRight
        || handle == CropResizeHandle::bottomRight || handle == CropResizeHandle::bottomLeft;
}

CropDragInteraction cropHitTest(QPointF p, const QRectF& s, double t)
{
    const double dl = std::abs(p.x() - s.left());
    const double dr = std::abs(p.x() - (s.x() + s.width()));
    const double dt = std::abs(p.y() - s.top());
    const double db = std::abs(p.y() - (s.y() + s.height()));
    const bool nearX = std::min(dl, dr) <= t;
    const bool nearY = std::min(dt, db) <= t;
    const bool leftSide = dl <= dr;
    const bool topSide = dt <= db;
    if (nearX && nearY) {
        if (leftSide)
            return topSide ? CropResizeHandle::topLeft : CropResizeHandle::bottomLeft;
        return topSide ? CropResizeHandle::topRight : CropResizeHandle::bottomRight;
    }
    if (nearX)
        return leftSide ? CropResizeHandle::left : CropResizeHandle::right;
    if (nearY)
        return topSide ? CropResizeHandle::top : CropResizeHandle::bottom;
    return CropMoveInteraction{};
}

QRectF aspectFitRect(double a, const QRectF& r)
{
    if (!(a > 0) || !(r.width() > 0) || !(r.height() > 0))
        return r;
    double width = r.width(), height = r.width() / a;
    if (r.width() / r.height() > a) {
        width = r.height() * a;
        height = r.height();
    }
    const QPointF mid(r.x() + r.width() / 2, r.y() + r.height() / 2);
    return {mid.x() - width / 2, mid.y() - height / 2, width, height};
}

CropWindowPlacement cropWindowPlacement(const QRectF& area, const QRectF& parent)
{
    const double maxW = std::max(area.width() - 64, 640.0);
    const double maxH = std::max(area.height() - 64, 480.0);
    const double width = std::min(std::min(maxW, 1100.0), std::max(0.82 * parent.width(), 860.0));
    const double height = std::min(std::min(maxH, 760.0), std::max(0.82 * parent.height(), 600.0));
    const double midX = parent.x() + parent.width() / 2;
    const double midY = parent.y() + parent.height() / 2;
    // Centred on the parent and pushed inside the area; the far edge wins when it doesn't fit.
    const double x = std::min(std::max(midX - width / 2, area.x()), area.x() + area.width() - width);
    const double y = std::min(std::max(midY - height / 2, area.y()), area.y() + area.height() - height);
    return {{x, y, width, height}, {std::min(maxW, 860.0), std::min(maxH, 600.0)}};
}

} // namespace pal
