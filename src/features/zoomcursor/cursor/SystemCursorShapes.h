#pragma once
// Our own silhouettes of the desktop's cursor shapes (arrow, pointing hand, the two resize
// arrows), drawn as solid areas: the system cursor images tint them and grow their border.

#include "project/CursorEvent.h"

#include <QPainterPath>
#include <QSizeF>

#include <optional>

namespace pal {

struct SystemCursorShape {
    QSizeF box;        // the glyph box, in units of the shape's point size
    QPainterPath area; // inside the box, same units; filled with the winding rule
};

// Nothing for the text cursor, which is drawn with strokes instead.
std::optional<SystemCursorShape> systemCursorShape(CursorType type);

} // namespace pal
