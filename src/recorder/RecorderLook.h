#pragma once
// Paint shared by the recorder's own controls beyond the kit's tokens.

#include <QColor>

namespace pal::RecorderLook {

// Stands in for the thin frosted material under the shutter disc and the indicator capsule: the
// desktop behind a floating window can't be sampled, so a faint light wash takes its place.
inline QColor discMaterial() { return QColor::fromRgbF(1, 1, 1, 0.10); }

// How much of the window colour floating cards (the compact bar, the indicator) lay under their
// material: nearly all, so that a light desktop seen through them can't wash out their text.
inline constexpr double floatingCardOpacity = 0.9;

// The red of the compact recorder's warnings: a denied permission's dot, a warning's symbol and text.
inline QColor warningRed() { return QColor::fromRgbF(1.0, 0.36, 0.42); }

} // namespace pal::RecorderLook
