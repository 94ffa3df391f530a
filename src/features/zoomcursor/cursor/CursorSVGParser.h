#pragma once
// Reads a cursor glyph from an SVG document written in a small subset of SVG:
//   - shapes: "path" (absolute commands M L H V C Q A Z), "rect" (optional rx or ry rounding all
//     corners) and "circle";
//   - paint: "none", "currentColor" (follows the cursor colour), any "#…" colour (the light part
//     of the artwork, whatever its digits) and "url(#id)" naming a "linearGradient" whose "stop"s
//     carry six-digit hex colours;
//   - "class", "fill", "stroke" and "stroke-width" are inherited from enclosing elements; a shape
//     belongs to the outline, body or detail layer by the class in force ("cursor-outline",
//     "cursor-body", "cursor-detail") and is dropped without one.
// Everything else (view box, transforms, styles, opacity, other elements) is ignored without
// complaint. Numbers are read the same way whatever the locale.

#include "features/zoomcursor/cursor/CursorGlyph.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <expected>
#include <optional>
#include <vector>

namespace pal {

// Why a document gave no glyph: it is not well-formed XML.
struct CursorSVGError {
    QString message;
    qint64 line = 0;
    qint64 column = 0;

    QString describe() const;
};

namespace CursorSVGParser {

// A paint value as written in the file.
struct PaintColorSpec {
    enum class Kind { none, white, currentColor, gradient };
    Kind kind = Kind::none;
    QString gradientID; // gradients only

    bool operator==(const PaintColorSpec&) const = default;
};

// The glyph drawn by the document, with the caller's hot spot stored as it is. Only a document
// that is not well-formed XML fails; any well-formed one gives a glyph, perhaps an empty one.
std::expected<CursorGlyph, CursorSVGError> parse(QByteArrayView data, QPointF hotspot);

// Path data: absolute commands only; any other letter joins the previous command's numbers (and
// is dropped there), or ends the data when it comes first.
std::vector<CursorPathCommand> parsePathData(QStringView data);
// Numbers separated by spaces, commas, line feeds or tabs; pieces that are not a whole number
// ("10-5", "1.5.5", "3px") are dropped.
std::vector<double> parseNumbers(QStringView text);
// A whole plain decimal number (optional sign, digits, point, exponent); no spaces, units,
// hexadecimal, infinities or NaN.
std::optional<double> parseNumber(QStringView text);
// Nothing for an absent value and for paints outside the subset (named colours and the like).
std::optional<PaintColorSpec> parsePaint(std::optional<QStringView> value);
// "#rrggbb" or "rrggbb", spaces and tabs around it allowed; other forms give nothing.
std::optional<ColorComponents> parseHexColor(QStringView text);

} // namespace CursorSVGParser

} // namespace pal
