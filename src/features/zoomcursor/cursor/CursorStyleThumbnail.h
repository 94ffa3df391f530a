#pragma once
// A style's arrow glyph as a small rounded tile, for the style picker: black with a white outline,
// centred, its longer side filling 62 % of the tile.

#include "project/CursorStyleID.h"

#include <QImage>

class QPainter;

namespace pal {

class CursorGlyphLibrary;

struct CursorStyleThumbnail {
    CursorStyleID style = CursorStyleID::classic;
    double size = 36; // side of the square tile, points

    // Paints the tile with its top-left corner at the painter's origin. A style without an arrow
    // glyph shows only the tile's background.
    void paint(QPainter& painter, const CursorGlyphLibrary& library) const;
    void paint(QPainter& painter) const;

    // The tile as a picture with the given pixels per point.
    QImage image(double devicePixelRatio = 1.0) const;
};

} // namespace pal
