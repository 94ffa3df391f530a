#pragma once
// Our own silhouettes of the desktop's cursor shapes (arrow, pointing hand, the two resize
// arrows), drawn as solid areas: the system cursor images tint them and grow their border.

#include "project/CursorEvent.h"

#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace pal {

struct SystemCursorShape {
    QSizeF box;        // the glyph box, in units of the shape's point size
    QPainterPath area; // inside the box, same units; filled with the winding rule
    QPointF hotspot;   // the point that stands for the pointer's position, same units
};

// The text cursor has no area shape; its box is this share of its height wide.
inline constexpr double systemTextCursorWidth = 0.58;

// Nothing for the text cursor, which is drawn with strokes instead.
std::optional<SystemCursorShape> systemCursorShape(CursorType type);

// Where the pointer is on a shape of that type, in units of the point size from the glyph box's
// top left: the arrow's tip, the raised fingertip, the middle of the others.
QPointF systemCursorHotspot(CursorType type);

} // namespace pal
