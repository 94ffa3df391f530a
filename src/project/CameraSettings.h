#pragma once
// The project-wide camera bubble, and the nine anchor positions the inspector offers for it.

#include "project/CameraStyle.h"
#include "project/EnumRawValue.h"
#include "project/Json.h"

#include <QPointF>

#include <optional>

namespace pal {

struct CameraSettings {
    bool enabled = false;
    bool mirrored = true;
    // Look of a piece without a CameraStyle of its own (never full screen).
    CameraShape shape = CameraShape::square;
    double centerX = 0.85;               // fraction of the canvas width, 0 = left
    double centerY = 0.7644444444444445; // fraction of the canvas height, 0 = top
    double sizeFraction = 0.22;          // bubble width as a fraction of the canvas width
    double cornerRadius = 12;            // reference points
    bool shadowEnabled = true;
    // Pieces styled automatically may go full screen; when off their automatic styles are ignored.
    bool automaticFullScreenEnabled = true;
    bool shrinksDuringZoom = true;
    double zoomShrinkFactor = 0.6;
    bool isDetached = true; // the camera has pieces of its own instead of following the Clip track

    // The camera of a newly assembled project: the bottom-right anchor of the default shape on a
    // 16:9 canvas.
    static CameraSettings defaultSettings();

    bool operator==(const CameraSettings&) const = default;
};

void readJson(const Json& j, CameraSettings& out);
Json writeJson(const CameraSettings& camera);

enum class CameraPosition { topLeft, topCenter, topRight, centerLeft, center, centerRight, bottomLeft, bottomCenter, bottomRight };

template <>
struct EnumRawValues<CameraPosition> {
    static constexpr std::array<std::string_view, 9> values{"topLeft",     "topCenter",  "topRight",
                                                            "centerLeft",  "center",     "centerRight",
                                                            "bottomLeft",  "bottomCenter", "bottomRight"};
};

// The bubble centre, in canvas fractions, for an anchor. canvasAspectRatio is canvas width / height.
QPointF cameraCenter(CameraPosition position, CameraShape shape, double sizeFraction, double canvasAspectRatio);

// The first anchor, in case order, whose centre lies within 0.01 of the given one on both axes.
std::optional<CameraPosition> matchingCameraPosition(double centerX, double centerY, CameraShape shape,
                                                     double sizeFraction, double canvasAspectRatio);

} // namespace pal
