#pragma once
// Draws a whole cursor glyph in the user's colours: the outline in the border colour, the body
// in the cursor colour (or its gradient), the detail marks in the border colour on top.
//
// The drawing occupies a square frame of frameExtent points with the anchor (a glyph point) at
// its centre, turned by rotationDegrees (clockwise on screen) about that centre; nothing is
// clipped to the frame. The live overlay, the style thumbnails and the export all draw glyphs
// through paint(), so they agree pixel for pixel at equal sizes.

#include "features/zoomcursor/cursor/CursorGlyph.h"

#include <QColor>
#include <QPointF>

class QPainter;

namespace pal {

struct CursorGlyphView {
    CursorGlyph glyph;
    double scale = 1;                   // points per glyph unit
    QColor tintColor = Qt::black;       // the body
    QColor borderColor = Qt::white;     // the outline and the detail marks
    double borderWidthMultiplier = 1;   // widens the strokes of the outline and detail marks
    double rotationDegrees = 0;
    QPointF anchor;                     // glyph units; lands on the frame's centre
    double frameExtent = 64;            // points

    // Paints the frame with its top-left corner at the painter's origin. The painter's state is
    // left as it was.
    void paint(QPainter& painter) const;
};

} // namespace pal
