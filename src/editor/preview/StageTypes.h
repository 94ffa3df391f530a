#pragma once
// What the stage asks of a frame and what it gets back; light enough for any header.

#include "render/compositor/RenderQuality.h"

#include <QImage>
#include <QRectF>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace pal {

struct StageOptions {
    // The canvas in device pixels.
    QSize size;
    RenderQuality quality = RenderQuality::full;
    // A zoom's follow line is being drawn: the canvas shows unzoomed.
    bool withoutZoom = false;
    // The editor plays in quality mode: the camera bubble eases into a new style.
    bool animatesStyleChanges = false;
    // The recording can't be shown: its card is drawn black, with everything else as ever.
    bool screenUnavailable = false;
    bool operator==(const StageOptions&) const = default;
};

// Timeline time t, the screen recording's file time s and the camera's file time (each absent in a
// gap of its track).
struct StageClocks {
    double timelineTime = 0;
    std::optional<double> screenSourceTime;
    std::optional<double> cameraSourceTime;
    bool operator==(const StageClocks&) const = default;
};

struct StageFrame {
    QImage image;
    StageClocks clocks;
    std::uint64_t projectRevision = 0;
    // The screen player's picture drawn (its serial; 0 before the first).
    std::uint64_t screenSerial = 0;
    StageOptions options;
    // Where the screen card lies in the frame, in its pixels: the content rect moved by the
    // zoom's edge snap (a phone drawn in 3-D stays where it was drawn).
    QRectF screenFrame;
    // Thread CPU time the frame took, gathering and composing.
    double cpuMilliseconds = 0;
    // The camera bubble's layers as drawn (a zoom may have shrunk them), in the frame's pixels.
    std::vector<QRectF> cameraFrames;
};

} // namespace pal
