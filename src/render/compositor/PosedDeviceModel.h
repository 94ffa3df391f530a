#pragma once
// Where the compositor gets the rendered 3-D device for a frame: the posed phone with the screen
// frame on its display, drawn over the whole canvas. A job that shows the phone gives its
// compositor one; without one, or when it gives nothing, the frame shows the flat card instead.

#include "project/ScreenMotion.h"

#include <QImage>
#include <QRectF>

#include <optional>

namespace pal {

class PosedDeviceModel {
public:
    virtual ~PosedDeviceModel() = default;

    // The device in the pose, sized and placed for the content rect (canvas pixels, origin top
    // left), on a transparent image of the canvas size; nothing when it can't be drawn. Called from
    // the compositor's thread, one frame at a time.
    virtual std::optional<QImage> render(const QImage& screenImage, const ScreenMotionPose& pose,
                                         const QRectF& contentRect) = 0;
};

} // namespace pal
