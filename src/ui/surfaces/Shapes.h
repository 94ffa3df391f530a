#pragma once

#include <QBrush>
#include <QPainterPath>
#include <QRectF>

class QPainter;

// Rounded shapes of the kit. Continuous corners are drawn as circular arcs everywhere; this is
// the one place that builds them, so a closer curve can replace it for every view at once.
namespace pal::Shapes {

// A rounded rectangle; the radius is limited to half the shorter side.
QPainterPath roundedRect(const QRectF& rect, qreal radius);
// A pill whose ends are half circles.
QPainterPath capsule(const QRectF& rect);
QPainterPath circle(const QRectF& rect);

// A stroke of `width` lying inside the edge of the rounded rectangle, as borders are drawn.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QBrush& brush, qreal width = 1.0);
// The same along a capsule's edge.
void strokeInsideCapsule(QPainter& painter, const QRectF& rect, const QBrush& brush, qreal width = 1.0);

}  // namespace pal::Shapes
