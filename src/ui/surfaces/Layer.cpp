#include "ui/surfaces/Layer.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

namespace pal {

void paintGroup(QPainter& painter, const QRectF& rect, qreal opacity, qreal scale,
                const std::function<void(QPainter&)>& content, std::optional<QPointF> pivot)
{
    if (opacity <= 0.0 || rect.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF bounds(std::floor(rect.left()), std::floor(rect.top()), std::ceil(rect.width()) + 1,
                        std::ceil(rect.height()) + 1);
    QImage layer((bounds.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints());
        p.translate(-bounds.topLeft());
        content(p);
    }
    painter.save();
    painter.setOpacity(painter.opacity() * opacity);
    if (scale != 1.0) {
        const QPointF centre = pivot.value_or(rect.center());
        painter.translate(centre);
        painter.scale(scale, scale);
        painter.translate(-centre);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    painter.drawImage(bounds.topLeft(), layer);
    painter.restore();
}

}  // namespace pal
