#include "ui/surfaces/Shapes.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace pal::Shapes {

QPainterPath roundedRect(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal limited = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2.0);
    path.addRoundedRect(rect, limited, limited);
    return path;
}

QPainterPath capsule(const QRectF& rect)
{
    return roundedRect(rect, std::min(rect.width(), rect.height()) / 2.0);
}

QPainterPath circle(const QRectF& rect)
{
    QPainterPath path;
    path.addEllipse(rect);
    return path;
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width)
{
    const qreal half = width / 2.0;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    if (inner.width() <= 0 || inner.height() <= 0)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(brush, width));
    painter.drawPath(roundedRect(inner, radius - half));
    painter.restore();
}

void strokeInsideCapsule(QPainter& painter, const QRectF& rect, const QBrush& brush, qreal width)
{
    strokeInside(painter, rect, std::min(rect.width(), rect.height()) / 2.0, brush, width);
}

}  // namespace pal::Shapes
