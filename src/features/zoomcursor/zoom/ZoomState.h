#pragma once
// The zoom at one moment, and where its centre lands in a caller's drawing space (points of the
// preview canvas or pixels of an output frame).

#include "project/CropRegion.h"
#include "project/ZoomEvent.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace pal {

struct ZoomState {
    double scale = 1;                 // magnification now; 1 is none
    QPointF center{0.5, 0.5};         // fractions of the centre space, origin top left
    ZoomCenterSpace centerSpace = ZoomCenterSpace::source;
    double peakScale = 1;             // the zoom's full magnification
    double edgeSnap = 0;              // share of the canvas kept between a zoomed centre and its edge, 0...0.45

    static constexpr ZoomState identity() { return {}; }

    // Canvas space: the centre on the whole canvas. Source space: the centre within the crop, mapped
    // onto the screen frame (a centre outside the crop lands on the frame's nearest edge).
    QPointF centerPoint(const QRectF& screenFrame, QSizeF canvasSize, const CropRegion& cropRegion) const;
    // Shift for the screen frame that keeps a zoomed-in source centre at least edgeSnap of the canvas
    // away from each canvas edge, growing with the magnification; (0, 0) when nothing snaps.
    QPointF edgeSnappedCenter(const QRectF& screenFrame, QSizeF canvasSize, const CropRegion& cropRegion) const;

    bool operator==(const ZoomState&) const = default;
};

// The zoom one motion-blur step (1/60 s) earlier, and how strongly its movement blurs.
struct ZoomMotionBlurSample {
    ZoomState previousZoomState;
    double intensity = 0; // 0...1; 0 is no blur

    static constexpr ZoomMotionBlurSample none() { return {}; }

    bool operator==(const ZoomMotionBlurSample&) const = default;
};

} // namespace pal
