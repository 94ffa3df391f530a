#pragma once
// What one frame shows, as a render job gathers it for the compositor.

#include "capture/sources/IOSDevice.h"
#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "features/zoomcursor/zoom/ZoomState.h"
#include "project/CropRegion.h"
#include "project/DeviceFrameSettings.h"
#include "project/KeyboardOverlaySettings.h"
#include "project/ScreenMotion.h"
#include "render/OverlayFrame.h"
#include "render/compositor/CursorOverlay.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

namespace pal {

// The recording's device frame and the class of device it came from.
struct DeviceFramePair {
    DeviceFrameSettings settings;
    DeviceClass deviceClass;

    bool operator==(const DeviceFramePair&) const = default;
};

// What one frame shows, gathered by the render job.
struct FrameInputs {
    // The screen recording's frame at its own pixel size; none: no card. A frame without alpha
    // (Format_RGB32) is known to be opaque, which lets the card's shadow skip what the card covers.
    std::optional<QImage> screenImage;
    // The screen picture is known to be opaque although its format has alpha (a decoded movie
    // without alpha), so its pixels needn't be looked at.
    bool screenImageOpaque = false;
    ZoomState zoom;
    ZoomMotionBlurSample zoomBlurSample;
    ScreenMotionPose screenPose;
    // Width / height of the shown part of the recording (after the crop).
    double contentAspectRatio = 16.0 / 9.0;
    CropRegion crop;
    CursorFrameState cursor;
    bool hidesCursor = false; // the clip piece under the moment hides the cursor (rings still show)
    std::optional<std::string> keyboardLabel;
    KeyboardOverlaySettings keyboardSettings;
    std::vector<OverlayFrame> overlays; // bottom first
    std::optional<QImage> cameraImage;
    std::vector<CameraStyleInterpolator::Layer> cameraLayers; // two while a style change blends
    bool cameraMirrored = false;
    bool cameraShadowEnabled = false;
    // Absent when the recording is not from a device of a known class.
    std::optional<DeviceFramePair> deviceFrame;

    // Every value equal; pictures compare by their pixels (see RepeatedFrameCheck for a check by
    // identity, which looks at no pixel).
    bool operator==(const FrameInputs&) const = default;
};

} // namespace pal
