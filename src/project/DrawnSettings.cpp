#include "project/DrawnSettings.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

// Within [lowest, highest]; a number that is not finite takes `fallback`.
double withinRange(double value, double lowest, double highest, double fallback)
{
    return std::isfinite(value) ? std::clamp(value, lowest, highest) : fallback;
}

} // namespace

CanvasSettings drawnCanvas(const CanvasSettings& canvas)
{
    CanvasSettings out = canvas;
    out.padding = withinRange(canvas.padding, 0, maximumCanvasPadding, 0);
    out.cornerRadius = withinRange(canvas.cornerRadius, 0, maximumCanvasCornerRadius, 0);
    out.shadowOpacity = withinRange(canvas.shadowOpacity, 0, 1, 0);
    return out;
}

CursorSettings drawnCursor(const CursorSettings& cursor)
{
    CursorSettings out = cursor;
    out.size = withinRange(cursor.size, minimumCursorSize, maximumCursorSize, 1);
    if (cursor.styleBorderWidthMultiplier)
        out.styleBorderWidthMultiplier = withinRange(*cursor.styleBorderWidthMultiplier, 0.25, 2.5, 1);
    return out;
}

} // namespace pal
