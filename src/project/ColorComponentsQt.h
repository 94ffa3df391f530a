#pragma once
// Turns a picked QColor into a stored colour. Header-only so that the project library itself
// needs only QtCore; the colour pickers that call this already link QtGui.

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

} // namespace pal
