#pragma once
// Where the camera bubble of one style sits on the canvas, in fractions of the canvas so that the
// same result serves every canvas size. Pure; the style's values are used as they are, so a
// bubble may reach past the canvas.

#include "project/CameraStyle.h"

namespace pal::CameraGeometry {

struct Rect {
    double widthFraction = 0;      // of the canvas width
    double heightFraction = 0;     // of the canvas height
    double centerX = 0;            // of the canvas width, 0 = left edge
    double centerY = 0;            // of the canvas height, 0 = top edge
    double cornerRadiusPoints = 0; // at the 1080-point reference canvas height

    bool operator==(const Rect&) const = default;
};

// canvasAspectRatio is the canvas width / height. A full-screen style covers the whole canvas with
// square corners; a circle's radius is half its shorter side, so it stays round at any size.
Rect rect(const CameraStyle& style, double canvasAspectRatio);

} // namespace pal::CameraGeometry
