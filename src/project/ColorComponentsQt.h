#pragma once
// Conversions between stored colours and QColor. Header-only so that the project library itself
// needs only QtCore; the pickers and painters that call these already link QtGui.

#include "project/ColorComponents.h"

#include <QColor>

namespace pal {

// Extended RGB keeps components outside 0...1 as they stand; HSV, HSL and CMYK colours are
// converted to RGB first. An invalid colour has no components and reads as opaque black.
inline ColorComponents colorComponents(const QColor& color)
{
    const QColor rgb = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    if (!rgb.isValid())
        return ColorComponents{0, 0, 0, 1};
    return ColorComponents{rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF()};
}

// The components as they stand; values outside 0...1 give an extended-RGB colour.
inline QColor qColor(const ColorComponents& color)
{
    return QColor::fromRgbF(float(color.red), float(color.green), float(color.blue), float(color.opacity));
}

// For painting into 8-bit images: each component limited to 0...1, NaN read as 0.
inline QColor paintableQColor(const ColorComponents& color)
{
    const auto unit = [](double v) { return float(v > 0 ? (v < 1 ? v : 1) : 0); };
    return QColor::fromRgbF(unit(color.red), unit(color.green), unit(color.blue), unit(color.opacity));
}

} // namespace pal
