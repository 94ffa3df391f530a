#pragma once
// The canvas and cursor settings as frames draw them and the controls show them: a project file may
// hold any number, the controls offer only their ranges. What is stored stays as it is until the
// user changes it.

#include "project/CanvasSettings.h"
#include "project/CursorSettings.h"

namespace pal {

inline constexpr double maximumCanvasPadding = 160;
inline constexpr double maximumCanvasCornerRadius = 80;
inline constexpr double minimumCursorSize = 0.5;
inline constexpr double maximumCursorSize = 2.5;

CanvasSettings drawnCanvas(const CanvasSettings& canvas);
CursorSettings drawnCursor(const CursorSettings& cursor);

} // namespace pal
