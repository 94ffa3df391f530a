#pragma once
// A motion blur to draw: its length and direction plus a faint offset copy of the moving layer,
// for the panning zoom and for the drawn cursor
// (CursorSmoother::motionBlurEffect). Distances are in the caller's drawing space
// (points of the preview canvas, pixels of an output frame); thresholds are given on a 1080-high
// canvas and scale with its height, so the blur looks the same at every output size.

#include "features/zoomcursor/zoom/ZoomState.h"
#include "project/CropRegion.h"
#include "project/ScreenMotion.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace pal {

struct ZoomMotionBlurEffect {
    double radius = 0;  // blur length; 0 is no blur
    double angle = 0;   // radians, atan2 with the vertical component negated (y up)
    QPointF echoOffset; // offset of the faint copy
    double echoOpacity = 0;

    static constexpr ZoomMotionBlurEffect none() { return {}; }

    // The zoom's blur for this frame from the movement of its centre since the sample's state. The
    // screen frame (after the edge-snap shift), canvas size, crop and pose are those the frame is
    // drawn with.
    static ZoomMotionBlurEffect forZoom(const ZoomState& zoomState, const ZoomMotionBlurSample& sample,
                                        const ScreenMotionPose& screenMotionPose, const QRectF& screenFrame,
                                        QSizeF canvasSize, const CropRegion& cropRegion);

    bool operator==(const ZoomMotionBlurEffect&) const = default;
};

} // namespace pal
