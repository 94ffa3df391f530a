#pragma once

#include <QColor>
#include <QImage>
#include <QMargins>
#include <QPainterPath>
#include <QPointF>

class QPainter;

namespace pal {

// What lies beyond the picture's edge while blurring: nothing (shadows and glows), or the
// nearest edge pixel repeated (snapshots of a backdrop).
enum class BlurEdge { transparent, clamp };

// A Gaussian blur of standard deviation `sigma` pixels. Large deviations are blurred at a
// reduced size and scaled back, which looks the same for the soft shapes the kit blurs.
// The result is premultiplied ARGB32 of the source's size.
QImage gaussianBlurred(const QImage& source, qreal sigma, BlurEdge edge);

// Paints the soft shadow or glow of `shape` (in the painter's coordinates) the way the look
// describes one: `radius` is the blur radius (a deviation of radius / 2), `offset` moves it.
// Blurred shapes are cached by shape, colour, radius and pixel ratio within a small budget.
void paintShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                 QPointF offset = {});

// How many shadows have been blurred so far; a shadow painted again from the cache adds none.
int shadowBlurCount();

// How far a shadow of `radius` reaches beyond its shape.
qreal shadowReach(qreal radius);
// The room, in whole pixels on each side of a shape, that its shadow of `radius` moved `offsetY`
// down takes beyond it.
QMargins shadowMargins(qreal radius, qreal offsetY);

}  // namespace pal
