#include "features/decorations/camera/CameraGeometry.h"

#include "project/CanvasSettings.h"

#include <algorithm>

namespace pal::CameraGeometry {

Rect rect(const CameraStyle& style, double canvasAspectRatio)
{
    if (style.isFullScreen)
        return {1, 1, 0.5, 0.5, 0};
    Rect r;
    r.widthFraction = style.sizeFraction;
    r.heightFraction = cameraHeightFraction(style.shape, style.sizeFraction, canvasAspectRatio);
    r.centerX = style.centerX;
    r.centerY = style.centerY;
    if (style.shape == CameraShape::circle) {
        // Both sides measured in points of the reference canvas.
        r.cornerRadiusPoints = std::min(r.widthFraction * referenceCanvasHeight * canvasAspectRatio,
                                        r.heightFraction * referenceCanvasHeight)
                             / 2;
    } else {
        r.cornerRadiusPoints = style.cornerRadius;
    }
    return r;
}

} // namespace pal::CameraGeometry
