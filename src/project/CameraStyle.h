#pragma once
// The camera bubble's look over one piece.

#include "project/EnumRawValue.h"
#include "project/Json.h"

namespace pal {

enum class CameraShape { square, rectangle, circle };

template <>
struct EnumRawValues<CameraShape> {
    static constexpr std::array<std::string_view, 3> values{"square", "rectangle", "circle"};
};

struct CameraStyle {
    CameraShape shape = CameraShape::circle;
    bool isFullScreen = false;
    double centerX = 0;      // fraction of the canvas width, 0 = left edge
    double centerY = 0;      // fraction of the canvas height, 0 = top edge
    double sizeFraction = 0; // bubble width as a fraction of the canvas width
    double cornerRadius = 0; // points at the 1080-point reference canvas height

    bool operator==(const CameraStyle&) const = default;
};

// The bubble's height as a fraction of the canvas height (canvasAspectRatio = width / height): a
// rectangle is a 16:9 landscape bubble, a square or circle has equal sides in points.
constexpr double cameraHeightFraction(CameraShape shape, double sizeFraction, double canvasAspectRatio)
{
    const double shapeFactor = shape == CameraShape::rectangle ? 0.5625 : 1.0;
    return sizeFraction * shapeFactor * canvasAspectRatio;
}

void readJson(const Json& j, CameraStyle& out);
Json writeJson(const CameraStyle& style);

} // namespace pal
