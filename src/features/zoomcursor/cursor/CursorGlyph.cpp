#include "features/zoomcursor/cursor/CursorGlyph.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace pal {

namespace {

constexpr double maxArcStepRadians = std::numbers::pi / 12.0;

struct ArcGeometry {
    QPointF center;
    double radius = 0;     // grown until both end points lie on the circle
    double startAngle = 0; // radians, y down
    double sweptAngle = 0; // signed, |·| ≤ 2π
};

ArcGeometry arcGeometry(QPointF from, QPointF to, double radius, bool largeArc, bool sweep)
{
    const double hx = (from.x() - to.x()) / 2.0;
    const double hy = (from.y() - to.y()) / 2.0;
    const double d = hx * hx + hy * hy;
    const double r = (radius * radius < d && d > 0) ? std::sqrt(d) : radius;
    double k = 0;
    if (d != 0) {
        k = std::sqrt(std::max(r * r - d, 0.0) / d);
        if (largeArc == sweep)
            k = -k;
    }
    const double cx = k * hy;
    const double cy = -k * hx;
    ArcGeometry arc;
    arc.center = QPointF((from.x() + to.x()) / 2.0 + cx, (from.y() + to.y()) / 2.0 + cy);
    arc.radius = r;
    const double ux = (hx - cx) / r;
    const double uy = (hy - cy) / r;
    const double vx = (-hx - cx) / r;
    const double vy = (-hy - cy) / r;
    arc.startAngle = std::atan2(uy, ux);
    double delta = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    if (!sweep && delta > 0)
        delta -= 2.0 * std::numbers::pi;
    else if (sweep && delta < 0)
        delta += 2.0 * std::numbers::pi;
    arc.sweptAngle = delta;
    return arc;
}

class PathBuilder {
public:
    PathBuilder(double scale, QPointF offset) : m_scale(scale), m_offset(offset) {}

    QPainterPath build(const CursorPathShape& shape)
    {
        for (const auto& command : shape.commands)
            std::visit([this](const auto& c) { add(c); }, command);
        return std::move(m_path);
    }

private:
    QPointF map(QPointF p) const { return {p.x() * m_scale - m_offset.x(), p.y() * m_scale - m_offset.y()}; }

    void add(const PathMove& c)
    {
        m_path.moveTo(map(c.to));
        m_current = m_subpathStart = c.to;
    }
    // Drawing before any move starts at the glyph origin, where the current point begins.
    void ensureStarted()
    {
        if (m_path.elementCount() == 0)
            m_path.moveTo(map(m_current));
    }
    void add(const PathLine& c)
    {
        ensureStarted();
        m_path.lineTo(map(c.to));
        m_current = c.to;
    }
    void add(const PathCubicCurve& c)
    {
        ensureStarted();
        m_path.cubicTo(map(c.control1), map(c.control2), map(c.to));
        m_current = c.to;
    }
    void add(const PathQuadCurve& c)
    {
        ensureStarted();
        m_path.quadTo(map(c.control), map(c.to));
        m_current = c.to;
    }
    void add(const PathCircularArc& c)
    {
        ensureStarted();
        for (const QPointF& p : flattenedArcPoints(m_current, c.to, c.radius, c.largeArc, c.sweep))
            m_path.lineTo(map(p));
        m_current = c.to;
    }
    void add(const PathClose&)
    {
        m_path.closeSubpath();
        m_current = m_subpathStart;
    }

    double m_scale;
    QPointF m_offset;
    QPainterPath m_path;
    QPointF m_current;
    QPointF m_subpathStart;
};

} // namespace

QPointF arcCenter(QPointF from, QPointF to, double radius, bool largeArc, bool sweep)
{
    return arcGeometry(from, to, radius, largeArc, sweep).center;
}

std::vector<QPointF> flattenedArcPoints(QPointF from, QPointF to, double radius, bool largeArc, bool sweep)
{
    // Also covers NaN: such an arc becomes a straight line.
    if (!(radius > 0))
        return {to};
    const ArcGeometry arc = arcGeometry(from, to, radius, largeArc, sweep);
    const int steps = std::max(1, int(std::ceil(std::abs(arc.sweptAngle) / maxArcStepRadians)));
    std::vector<QPointF> points;
    points.reserve(std::size_t(steps));
    for (int i = 1; i <= steps; ++i) {
        const double angle = arc.startAngle + arc.sweptAngle * double(i) / double(steps);
        points.emplace_back(arc.center.x() + arc.radius * std::cos(angle),
                            arc.center.y() + arc.radius * std::sin(angle));
    }
    points.back() = to;
    return points;
}

QPainterPath CursorPrimitiveShape::path(double scale, QPointF offset) const
{
    struct Visitor {
        double scale;
        QPointF offset;

        QPainterPath operator()(const CursorPathShape& shape) const
        {
            QPainterPath p = PathBuilder(scale, offset).build(shape);
            p.setFillRule(Qt::WindingFill);
            return p;
        }
        QPainterPath operator()(const CursorRectShape& rect) const
        {
            QPainterPath p;
            p.setFillRule(Qt::WindingFill);
            const QRectF r(rect.origin.x() * scale - offset.x(), rect.origin.y() * scale - offset.y(),
                           rect.size.width() * scale, rect.size.height() * scale);
            if (rect.cornerRadius > 0)
                p.addRoundedRect(r, rect.cornerRadius * scale, rect.cornerRadius * scale);
            else
                p.addRect(r);
            return p;
        }
        QPainterPath operator()(const CursorCircleShape& circle) const
        {
            QPainterPath p;
            p.setFillRule(Qt::WindingFill);
            const double side = 2.0 * circle.radius * scale;
            p.addEllipse(QRectF((circle.center.x() - circle.radius) * scale - offset.x(),
                                (circle.center.y() - circle.radius) * scale - offset.y(), side, side));
            return p;
        }
    };
    return std::visit(Visitor{scale, offset}, geometry);
}

QRectF CursorGlyph::bounds() const
{
    QRectF result;
    for (const CursorGlyphLayer* layer : {&outline, &body, detail ? &*detail : nullptr}) {
        if (layer == nullptr)
            continue;
        for (const auto& primitive : layer->primitives)
            result = result.united(primitive.shape.path(1.0).controlPointRect());
    }
    return result;
}

} // namespace pal
