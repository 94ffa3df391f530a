#pragma once
// FrameCompositor turns what a render job gathered for one moment into one finished frame of the
// canvas size. Every exported video or GIF frame, every copied or saved frame and the live preview
// are drawn by it, so they all show the same thing.
//
// Contract:
// - compose() draws, bottom to top: the background; the card's shadow; the screen card (flat, tilted
//   in 3-D, inside a device frame, or the rendered 3-D device); the zoom, applied while those are
//   drawn, and then its motion blur over them; the overlays in list order; the click rings; the
//   cursor's echoes and the cursor; each camera bubble with its shadow; the shortcut badge.
// - It never fails: an element that is absent, or that cannot be made, is left out.
// - Geometry is in canvas pixels, origin top left, y down. Stored lengths are points of a canvas
//   1080 high and are drawn at s = canvas height / 1080 pixels each.
// - One instance serves one thread at a time (an export makes one per worker thread). Instances
//   share only caches that any thread may use: backgrounds, shadows, device frame pictures, cursor
//   glyphs and system cursor pictures, fonts and fitted text sizes.
// - The result is premultiplied imageFormat, 8-bit sRGB, with blending done on those values.

#include "capture/sources/IOSDevice.h"
#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "features/zoomcursor/zoom/ZoomState.h"
#include "project/CanvasSettings.h"
#include "project/CropRegion.h"
#include "project/CursorSettings.h"
#include "project/DeviceFrameSettings.h"
#include "project/KeyboardOverlaySettings.h"
#include "project/ScreenMotion.h"
#include "render/OverlayFrame.h"
#include "render/compositor/CursorOverlay.h"
#include "render/compositor/PosedDeviceModel.h"
#include "render/compositor/RenderQuality.h"

#include <QImage>
#include <QSize>

#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace pal {

class BackgroundRenderer;
class CursorGlyphLibrary;
class DeviceFrameCatalog;
class DeviceFrameImages;
class SystemWallpaperLibrary;


// The recording's device frame and the class of device it came from.
struct DeviceFramePair {
    DeviceFrameSettings settings;
    DeviceClass deviceClass;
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
};

// Where a compositor finds what it draws with; an absent entry is the program's shared one.
struct CompositorSources {
    BackgroundRenderer* backgrounds = nullptr;
    const SystemWallpaperLibrary* wallpapers = nullptr;
    const DeviceFrameCatalog* deviceFrames = nullptr;
    DeviceFrameImages* deviceFrameImages = nullptr;
    const CursorGlyphLibrary* cursorGlyphs = nullptr;
};

class FrameCompositor {
public:
    using Sources = CompositorSources;

    // `package` is the project package, against which an image background's name is resolved
    // (a name leading out of the package counts as missing). `deviceModel` draws the 3-D device
    // for a job that shows it.
    FrameCompositor(QSize canvasSize, CanvasSettings canvas, CursorSettings cursor, std::filesystem::path package,
                    std::unique_ptr<PosedDeviceModel> deviceModel = nullptr, Sources sources = {});
    ~FrameCompositor();
    FrameCompositor(FrameCompositor&&) noexcept;
    FrameCompositor& operator=(FrameCompositor&&) noexcept;

    QSize canvasSize() const { return m_canvasSize; }
    RenderQuality quality() const;
    void setQuality(RenderQuality quality);
    // Layers that stay the same from frame to frame (the background and the card's shadow while the
    // card stays put) are kept and copied into the next frame instead of drawn again; the frames are
    // the same to the byte either way. On by default.
    void setKeepsUnchangedLayers(bool keep);
    // s: pixels per stored point.
    double canvasScale() const;

    // The frame; a null image only for a canvas without area.
    QImage compose(const FrameInputs& inputs);
    // The same into `frame`, reusing its memory when it already has the canvas size and format.
    void composeInto(QImage& frame, const FrameInputs& inputs);
    // The same, looking at `stop` between the drawing passes: false when it gave up part way, the
    // frame then unfinished.
    bool composeInto(QImage& frame, const FrameInputs& inputs, std::stop_token stop);

    // Where the card lies before its pose (step one of every frame): the canvas inset by the
    // padding with the content's aspect ratio fitted in, moved by the zoom's edge snap.
    QRectF contentRect(const FrameInputs& inputs) const;

    // The size a screen picture is copied onto the card at, pixel for pixel, when it comes at that
    // size: the card's size in whole pixels when the card is flat, seen straight on, unzoomed,
    // without a device and shows the whole recording. Empty when the card is drawn any other way
    // (the picture is then resampled). Needs no picture: a reader can be asked for that size.
    static QSize cardPictureSize(QSize canvasSize, const CanvasSettings& canvas, const FrameInputs& inputs,
                                 bool showsDeviceModel);

private:
    struct Impl;
    struct FrameDraw;
    QSize m_canvasSize;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
