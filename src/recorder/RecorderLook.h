#pragma once
// Paint shared by the recorder's own controls beyond the kit's tokens.

#include <QColor>

namespace pal::RecorderLook {

// Stands in for the thin frosted material under the shutter disc and the indicator capsule: the
// desktop behind a floating window can't be sampled, so a faint light wash takes its place.
inline QColor discMaterial() { return QColor::fromRgbF(1, 1, 1, 0.10); }

} // namespace pal::RecorderLook
