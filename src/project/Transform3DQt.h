#pragma once
// Hands a Transform3D to QPainter. Header-only so that the model needs no QtGui; include it only
// from code that links QtGui (the renderer and the preview).

#include "project/ScreenProjection.h"

#include <QTransform>

namespace pal {

// The z row and column drop out: the card lies in the plane z = 0 and only x, y and w are drawn.
inline QTransform toQTransform(const Transform3D& m)
{
    return QTransform(m.m11, m.m12, m.m14, m.m21, m.m22, m.m24, m.m41, m.m42, m.m44);
}

} // namespace pal
