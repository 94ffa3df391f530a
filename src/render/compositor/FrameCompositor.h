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

#include "project/CanvasSettings.h"
#include "project/CursorSettings.h"
#include "render/compositor/CompositorSources.h"
#include "render/compositor/FrameInputs.h"
#include "render/compositor/PosedDeviceModel.h"
#include "render/compositor/RenderQuality.h"

#include <QImage>
#include <QSize>

#include <filesystem>
#include <memory>
#include <stop_token>

namespace pal {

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
    QSize m_canvasSize;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pal
