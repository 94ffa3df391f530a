#pragma once

#include <QPointF>
#include <QRectF>

#include <functional>
#include <optional>

class QPainter;

namespace pal {

// Paints `content` as one group: into a layer covering `rect`, then the layer at `opacity`,
// scaled by `scale` about `pivot` (the centre of `rect` when not given). Overlapping parts of the content (a fill and
// its border, a glow and its shape) fade together instead of showing through each other.
void paintGroup(QPainter& painter, const QRectF& rect, qreal opacity, qreal scale,
                const std::function<void(QPainter&)>& content, std::optional<QPointF> pivot = std::nullopt);

}  // namespace pal
