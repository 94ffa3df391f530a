#include "features/zoomcursor/cursor/CursorGlyphView.h"

#include "project/ColorComponentsQt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace pal {

namespace {

// Miter length over stroke width. Qt's SVG miter join turns a sharper corner into a bevel; its
// plain miter join would instead cut the spike off at the limit, which leaves long spikes where
// a path doubles back (between the fingers of a hand).
constexpr double miterLimit = 10.0;

// The body gradient spread over the bounding box of the path it fills.
QBrush gradientBrush(const CursorGlyph& glyph, const QRectF& box)
{
    const auto at = [&box](QPointF unit) {
        return QPointF(box.left() + unit.x() * box.width(), box.top() + unit.y() * box.height());
    };
    QLinearGradient gradient(at(*glyph.bodyGradientStart), at(*glyph.bodyGradientEnd));
    QGradientStops stops;
    for (const auto& stop : *glyph.bodyGradientStops) {
        if (std::isnan(stop.offset))
            continue;
        stops.push_back({std::clamp(stop.offset, 0.0, 1.0), paintableQColor(stop.color)});
    }
    // Qt wants its stops in order; equal offsets keep their file order, which makes a hard edge.
    std::stable_sort(stops.begin(), stops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    gradient.setStops(stops);
    return gradient;
}

enum class Group { outline, body, detail };

} // namespace

void CursorGlyphView::paint(QPainter& painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double half = frameExtent / 2.0;
    painter.translate(half, half);
    painter.rotate(rotationDegrees);
    painter.translate(-half, -half);
    const QPointF offset(anchor.x() * scale - half, anchor.y() * scale - half);

    const auto drawLayer = [&](const CursorGlyphLayer& layer, Group group) {
        const QColor& color = group == Group::body ? tintColor : borderColor;
        const double widthMultiplier = group == Group::body ? 1.0 : borderWidthMultiplier;
        for (const auto& primitive : layer.primitives) {
            const QPainterPath path = primitive.shape.path(scale, offset);
            if (primitive.paint.kind == CursorPrimitivePaint::Kind::fill) {
                const bool gradient = group == Group::body && primitive.tint == CursorPrimitiveTint::gradient
                                      && glyph.hasBodyGradient();
                painter.fillPath(path, gradient ? gradientBrush(glyph, path.boundingRect()) : QBrush(color));
            } else {
                // Qt draws a zero-width pen as a one-pixel hairline; a stroke without width shows nothing.
                const double width = primitive.paint.width * scale * widthMultiplier;
                if (!(width > 0))
                    continue;
                QPen pen(color, width, Qt::SolidLine, Qt::FlatCap,
                         Qt::SvgMiterJoin);
                pen.setMiterLimit(miterLimit);
                painter.strokePath(path, pen);
            }
        }
    };
    drawLayer(glyph.outline, Group::outline);
    drawLayer(glyph.body, Group::body);
    if (glyph.detail)
        drawLayer(*glyph.detail, Group::detail);
    painter.restore();
}

} // namespace pal
