#include "render/FrameInputsGathering.h"

#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "features/overlays/KeyboardLabel.h"
#include "features/overlays/KeyboardShortcutOverlay.h"
#include "render/FrameTimeLookups.h"
#include "render/compositor/CursorOverlay.h"
#include "render/compositor/RenderedPhone.h"

namespace pal {

FrameCompositor makeFrameCompositor(const PreparedRenderProject& prepared, const CompositorSources& sources)
{
    const RecordingProject& project = prepared.project();
    std::unique_ptr<PosedDeviceModel> phone;
    if (prepared.showsDeviceModel3D())
        phone = RenderedPhone::create(prepared.canvasSize(), project.deviceFrame.scale);
    return FrameCompositor(prepared.canvasSize(), project.canvas, project.cursor, prepared.package(), std::move(phone),
                           sources);
}

namespace {

// The size the card draws the screen picture at pixel for pixel, when that is smaller than the
// recording: a larger picture would only be made up of the recording's pixels.
QSize drawnScreenSize(const PreparedRenderProject& prepared, const FrameInputs& in)
{
    const RecordingProject& project = prepared.project();
    const QSize size = FrameCompositor::cardPictureSize(prepared.canvasSize(), project.canvas, in,
                                                        prepared.showsDeviceModel3D());
    if (size.isEmpty() || size.width() > project.source.width || size.height() > project.source.height)
        return {};
    return size;
}

} // namespace

std::expected<FrameInputs, MediaError> gatherFrameInputs(const PreparedRenderProject& prepared,
                                                         PreparedRenderProject::SourceTimes times, double timelineTime,
                                                         FramePictures& pictures, FrameGatherOptions options)
{
    const std::optional<double>& screenSourceTime = times.screen;
    const std::optional<double>& cameraSourceTime = times.camera;

    const RecordingProject& project = prepared.project();
    const PointerRecording& pointer = prepared.pointer();
    const auto& screenRuns = prepared.mapper().runs();
    const double t = timelineTime;
    FrameInputs in;

    // The camera bubbles, and whether the camera covers the whole canvas (which hides the screen).
    const bool cameraOn = project.camera.enabled && cameraSourceTime.has_value();
    CameraStyleInterpolator::LayerResult camera;
    if (cameraOn)
        camera = FrameTimeLookups::cameraLayers(project, prepared.cameraMapper().runs(), t,
                                                prepared.canvasAspectRatio());
    const bool screenShown = screenSourceTime.has_value() && !camera.coversCanvas();

    in.crop = prepared.ignoresCrop() ? CropRegion::fullFrame() : FrameTimeLookups::effectiveCrop(project, screenRuns, t);
    in.contentAspectRatio = in.crop.shownAspectRatio(project.source.width, project.source.height);

    // The zoom runs on in gaps and under a full-screen camera, at the source time last shown.
    const ZoomFrameState zoom = prepared.zoomEngine().renderState(prepared.mapper().clampedSourceTime(t),
                                                                  pointer.smoother(), project.cursor,
                                                                  project.trimRange.end);
    if (!options.withoutZoom) {
        in.zoom = zoom.state;
        in.zoomBlurSample = zoom.blur;
    }

    // The screen and what is drawn over it follow the screen's own clock.
    if (screenShown) {
        const double s = *screenSourceTime;
        in.cursor = cursorFrameState(pointer.smoother(), pointer.scan(), project.cursor, s, project.trimRange.end,
                                     in.crop);
        if (const KeyboardEvent* press = KeyboardShortcutOverlayView::activeEvent(
                prepared.keys().timeline(), project.keyboardOverlaySettings, s))
            in.keyboardLabel = keyboardLabel(*press);
        in.deviceFrame = prepared.deviceFrame();
        in.screenPose = FrameTimeLookups::screenMotionPose(project, screenRuns, t);
        // Past the recording's last picture the card is black, not the last picture held.
        const auto end = prepared.screenPicturesEnd();
        auto screen = end && s >= *end ? blackScreenPicture() : pictures.screen(s, drawnScreenSize(prepared, in));
        if (!screen)
            return std::unexpected(screen.error());
        in.screenImage = std::move(screen->image);
        in.screenImageOpaque = screen->opaque;
    }

    if (cameraOn) {
        // Without a picture there is no bubble either.
        in.cameraImage = pictures.camera(*cameraSourceTime);
        if (in.cameraImage)
            in.cameraLayers = CameraStyleInterpolator::shrunkForZoom(std::move(camera.layers), in.zoom.scale,
                                                                     camera.fullScreenAmount, project.camera);
    }

    in.overlays = pictures.overlays(prepared.overlayEngine().renderStates(t), t);
    in.hidesCursor = segmentHidesCursor(t, screenRuns, project.clipSegments.items());
    in.keyboardSettings = project.keyboardOverlaySettings;
    in.cameraMirrored = project.camera.mirrored;
    in.cameraShadowEnabled = project.camera.shadowEnabled;
    return in;
}

} // namespace pal
