#pragma once

#include <string_view>

namespace pal {

// Why the 3-D phone can't be shown or drawn.
enum class DeviceModel3DError {
    noDisplayMaterial,  // the model has no display surface to put the recording on
    invalidModel,       // no triangles, or indices and parts that point outside the model
    invalidCanvasSize,  // width or height not above 0, not finite, or beyond what the renderer can hold
    graphicsUnavailable, // no EGL display or OpenGL ES 3 context on this system
    noScreenImage,       // the picture to show on the display is empty
    renderFailed,        // the off-screen pass did not complete
};

// A sentence to show the user.
std::string_view deviceModel3DErrorDescription(DeviceModel3DError error);

} // namespace pal
