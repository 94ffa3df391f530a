#pragma once
// Vector cursor glyphs: paths, rectangles and circles, each filled or stroked, grouped into an
// outline drawn under a recolourable body and optional detail marks on top.
//
// Coordinates are glyph units of a 32 × 32 design box, x to the right and y down; 32 units are
// the nominal cursor size and the hot spot is in the same units. Glyphs are immutable values,
// built once by the style library and read from any thread.

#include "project/ColorComponents.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <optional>
#include <variant>
#include <vector>

namespace pal {

// One command of a path; its end point becomes the current point.
struct PathMove {
    QPointF to;
    bool operator==(const PathMove&) const = default;
};
struct PathLine {
    QPointF to;
    bool operator==(const PathLine&) const = default;
};
struct PathCubicCurve {
    QPointF to;
    QPointF control1;
    QPointF control2;
    bool operator==(const PathCubicCurve&) const = default;
};
struct PathQuadCurve {
    QPointF to;
    QPointF control;
    bool operator==(const PathQuadCurve&) const = default;
};
// An arc of a circle from the current point to `to`. The flags pick one of the four candidate arcs
// as in SVG's arc command: largeArc spans more than 180 degrees, sweep runs towards increasing
// angles (clockwise on screen, y pointing down).
struct PathCircularArc {
    QPointF to;
    double radius = 0;
    bool largeArc = false;
    bool sweep = false;
    bool operator==(const PathCircularArc&) const = default;
};
struct PathClose {
    bool operator==(const PathClose&) const = default;
};

using CursorPathCommand = std::variant<PathMove, PathLine, PathCubicCurve, PathQuadCurve, PathCircularArc, PathClose>;

// Centre of the arc's circle, after growing the radius until both points fit on it.
QPointF arcCenter(QPointF from, QPointF to, double radius, bool largeArc, bool sweep);
// The arc as a polyline of steps of at most 15 degrees (at most 24 steps), without its start
// point; the last point is exactly `to`. A radius that is not positive gives just `to`.
std::vector<QPointF> flattenedArcPoints(QPointF from, QPointF to, double radius, bool largeArc, bool sweep);

struct CursorPathShape {
    std::vector<CursorPathCommand> commands;
    bool operator==(const CursorPathShape&) const = default;
};

// Origin is the top-left corner; a corner radius above 0 rounds all four corners.
struct CursorRectShape {
    QPointF origin;
    QSizeF size;
    double cornerRadius = 0;
    bool operator==(const CursorRectShape&) const = default;
};

struct CursorCircleShape {
    QPointF center;
    double radius = 0;
    bool operator==(const CursorCircleShape&) const = default;
};

struct CursorPrimitiveShape {
    std::variant<CursorPathShape, CursorRectShape, CursorCircleShape> geometry;

    // The geometry with every glyph point p placed at p × scale − offset. The one builder used by
    // the live view, the thumbnails and the export, so all of them draw the same outline.
    QPainterPath path(double scale, QPointF offset = {}) const;

    bool operator==(const CursorPrimitiveShape&) const = default;
};

struct CursorPrimitivePaint {
    enum class Kind { fill, stroke };
    Kind kind = Kind::fill;
    double width = 0; // glyph units; strokes only

    static CursorPrimitivePaint fill() { return {Kind::fill, 0}; }
    static CursorPrimitivePaint stroke(double width) { return {Kind::stroke, width}; }
    bool operator==(const CursorPrimitivePaint&) const = default;
};

// How a part is coloured: white is the light part of the artwork (drawn in the border colour by
// renderers that recolour per part), tintColor follows the cursor colour, gradient uses the
// glyph's body gradient.
enum class CursorPrimitiveTint { white, tintColor, gradient };

struct CursorPrimitive {
    CursorPrimitiveShape shape;
    CursorPrimitivePaint paint;
    CursorPrimitiveTint tint = CursorPrimitiveTint::tintColor;
    bool operator==(const CursorPrimitive&) const = default;
};

// Drawn in list order, later primitives on top.
struct CursorGlyphLayer {
    std::vector<CursorPrimitive> primitives;
    bool operator==(const CursorGlyphLayer&) const = default;
};

struct CursorGradientStop {
    double offset = 0; // 0 at the gradient's start, 1 at its end
    ColorComponents color;
    bool operator==(const CursorGradientStop&) const = default;
};

struct CursorGlyph {
    CursorGlyphLayer outline; // under everything
    CursorGlyphLayer body;    // the recolourable main shape
    std::optional<CursorGlyphLayer> detail;
    // The body's linear gradient. Start and end are unit points of the bounding box of each
    // filled path, as SVG's default gradient units have it. All three present or all absent.
    std::optional<std::vector<CursorGradientStop>> bodyGradientStops;
    std::optional<QPointF> bodyGradientStart;
    std::optional<QPointF> bodyGradientEnd;
    QPointF hotspot;

    bool hasBodyGradient() const { return bodyGradientStops && bodyGradientStart && bodyGradientEnd; }
    // Union of the bounding boxes (control points included, stroke widths not) of every primitive
    // at scale 1; null when the glyph has no primitive.
    QRectF bounds() const;

    bool operator==(const CursorGlyph&) const = default;
};

} // namespace pal
