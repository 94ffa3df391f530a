#pragma once

#include <QColor>
#include <QPainterPath>

class QPainter;
class QWidget;

namespace pal {

// The translucent material that glass surfaces are made of. Inside a window it is a blurred,
// slightly darkened snapshot of what lies behind the surface: its parent's own painting and
// the sibling widgets stacked under it. A top-level surface cannot see the desktop behind it,
// so it gets an opaque fill of the material's usual dark tone instead.
namespace GlassMaterial {

// The fill used where nothing behind the surface can be seen.
QColor fallbackFill();

// Paints the material of `surface` into `shape` (in the surface's own coordinates).
void paint(QPainter& painter, const QWidget& surface, const QPainterPath& shape);

}  // namespace GlassMaterial
}  // namespace pal
