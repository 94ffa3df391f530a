#include "features/decorations/phone3d/DeviceModel3DError.h"

namespace pal {

std::string_view deviceModel3DErrorDescription(DeviceModel3DError error)
{
    switch (error) {
    case DeviceModel3DError::noDisplayMaterial: return "The 3-D phone model has no display to show the recording on.";
    case DeviceModel3DError::invalidModel: return "The 3-D phone model is empty or damaged.";
    case DeviceModel3DError::invalidCanvasSize: return "The 3-D phone can't be drawn on a canvas of this size.";
    case DeviceModel3DError::graphicsUnavailable:
        return "The 3-D phone can't be drawn because OpenGL ES through EGL isn't available on this computer.";
    case DeviceModel3DError::noScreenImage: return "There is no picture to show on the 3-D phone's display.";
    case DeviceModel3DError::renderFailed: return "Drawing the 3-D phone failed.";
    }
    return "The 3-D phone can't be drawn.";
}

} // namespace pal
