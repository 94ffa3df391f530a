#include "render/FrameRenderer.h"

#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "features/overlays/KeyboardShortcutOverlay.h"
#include "render/FrameTimeLookups.h"
#include "render/compositor/CursorOverlay.h"
#include "render/compositor/RenderedPhone.h"

namespace pal {
namespace {

FrameCompositor compositorFor(const PreparedRenderProject& prepared, const CompositorSources& sources)
{
    const RecordingProject& project = prepared.project();
    std::unique_ptr<PosedDeviceModel> phone;
    if (prepared.showsDeviceModel3D())
        phone = RenderedPhone::create(prepared.canvasSize(), project.deviceFrame.scale);
    return FrameCompositor(prepared.canvasSize(), project.canvas, project.cursor, prepared.package(), std::move(phone),
                           sources);
}

} // namespace

FrameRenderer::FrameRenderer(RecordingProject project, std::filesystem::path package, QSize canvasSize,
                             FrameRendererOptions options)
    : FrameRenderer(PreparedRenderProject::prepare(std::move(project), std::move(package), canvasSize),
                    std::move(options))
{
}

FrameRenderer::FrameRenderer(std::shared_ptr<const PreparedRenderProject> prepared, FrameRendererOptions options)
    : m_prepared(std::move(prepared))
    , m_sources(m_prepared->project(), m_prepared->package(), m_prepared->cameraInitialSourceTime(),
                std::move(options.sources))
    , m_compositorSources(options.compositor)
{
}

FrameCompositor FrameRenderer::makeCompositor() const
{
    return compositorFor(*m_prepared, m_compositorSources);
}

FrameRenderer::FrameRenderer(FrameRenderer&&) noexcept = default;
FrameRenderer& FrameRenderer::operator=(FrameRenderer&&) noexcept = default;
FrameRenderer::~FrameRenderer() = default;

std::expected<FrameInputs, MediaError> FrameRenderer::frameInputs(std::optional<double> screenSourceTime,
                                                                  std::optional<double> cameraSourceTime,
                                                                  bool sequential, double timelineTime)
{
    const PreparedRenderProject& prepared = *m_prepared;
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

    // The screen and what is drawn over it follow the screen's own clock.
    if (screenShown) {
        const double s = *screenSourceTime;
        auto screen = m_sources.screenFrame(s, sequential);
        if (!screen)
            return std::unexpected(screen.error());
        in.screenImage = std::move(*screen);
        in.cursor = cursorFrameState(pointer.smoother(), pointer.scan(), project.cursor, s, project.trimRange.end,
                                     in.crop);
        if (const KeyboardEvent* press = KeyboardShortcutOverlayView::activeEvent(
                prepared.keys().timeline(), project.keyboardOverlaySettings, s))
            in.keyboardLabel = KeyboardShortcutOverlayView::signature(*press);
        in.deviceFrame = prepared.deviceFrame();
        in.screenPose = FrameTimeLookups::screenMotionPose(project, screenRuns, t);
    }

    // The zoom runs on in gaps and under a full-screen camera, at the source time last shown.
    const ZoomFrameState zoom = prepared.zoomEngine().renderState(prepared.mapper().clampedSourceTime(t),
                                                                  pointer.smoother(), project.cursor,
                                                                  project.trimRange.end);
    in.zoom = zoom.state;
    in.zoomBlurSample = zoom.blur;

    if (cameraOn) {
        // Without a picture there is no bubble either.
        in.cameraImage = m_sources.cameraFrame(*cameraSourceTime, sequential);
        if (in.cameraImage)
            in.cameraLayers = CameraStyleInterpolator::shrunkForZoom(std::move(camera.layers), in.zoom.scale,
                                                                     camera.fullScreenAmount, project.camera);
    }

    in.overlays = m_sources.overlayFrames(prepared.overlayEngine().renderStates(t), t);
    in.hidesCursor = segmentHidesCursor(t, screenRuns, project.clipSegments.items());
    in.keyboardSettings = project.keyboardOverlaySettings;
    in.cameraMirrored = project.camera.mirrored;
    in.cameraShadowEnabled = project.camera.shadowEnabled;
    return in;
}

std::expected<void, MediaError> FrameRenderer::renderInto(QImage& frame, std::optional<double> screenSourceTime,
                                                          std::optional<double> cameraSourceTime, bool sequential,
                                                          double timelineTime)
{
    auto inputs = frameInputs(screenSourceTime, cameraSourceTime, sequential, timelineTime);
    if (!inputs)
        return std::unexpected(inputs.error());
    if (!m_compositor)
        m_compositor.emplace(makeCompositor());
    m_compositor->composeInto(frame, *inputs);
    return {};
}

std::expected<QImage, MediaError> FrameRenderer::render(std::optional<double> screenSourceTime,
                                                        std::optional<double> cameraSourceTime, bool sequential,
                                                        double timelineTime)
{
    QImage frame;
    if (auto rendered = renderInto(frame, screenSourceTime, cameraSourceTime, sequential, timelineTime); !rendered)
        return std::unexpected(rendered.error());
    return frame;
}

std::expected<QImage, MediaError> FrameRenderer::renderAt(double timelineTime, bool sequential)
{
    const auto times = m_prepared->sourceTimes(timelineTime);
    return render(times.screen, times.camera, sequential, timelineTime);
}

} // namespace pal
