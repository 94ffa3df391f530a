#include "editor/preview/StageRenderer.h"

#include "platform/image/ImageDecoder.h"
#include "project/CanvasSettings.h"
#include "project/PackagePath.h"

#include <algorithm>

namespace pal {
namespace {

// The players' latest pictures as the pictures of the frame.
class PlayerPictures final : public FramePictures {
public:
    PlayerPictures(const EditorRenderSnapshot& snapshot, bool screenUnavailable,
                   std::function<std::optional<QImage>(const MediaOverlay&)> still)
        : m_snapshot(snapshot)
        , m_screenUnavailable(screenUnavailable)
        , m_still(std::move(still))
    {
    }

    std::expected<ScreenPicture, MediaError> screen(double, QSize) override
    {
        if (m_screenUnavailable)
            return blackScreenPicture();
        if (m_snapshot.screen.image.isNull())
            return std::unexpected(MediaError::decodingFailed);
        return ScreenPicture{m_snapshot.screen.image, false};
    }

    std::optional<QImage> camera(double) override
    {
        if (!m_snapshot.camera || m_snapshot.camera->image.isNull())
            return std::nullopt;
        return m_snapshot.camera->image;
    }

    std::vector<OverlayFrame> overlays(std::span<const OverlayRenderState> states, double) override
    {
        std::vector<OverlayFrame> frames;
        frames.reserve(states.size());
        for (const OverlayRenderState& state : states) {
            if (state.overlay.effect) {
                frames.push_back(OverlayFrame{std::nullopt, state});
                continue;
            }
            if (MediaOverlayEngine::isVideoPath(state.overlay.mediaPath)) {
                const auto found = std::ranges::find(m_snapshot.overlays, state.overlay.id, &OverlayPlayerFrame::overlayID);
                if (found != m_snapshot.overlays.end() && !found->image.isNull())
                    frames.push_back(OverlayFrame{found->image, state});
                continue;
            }
            if (auto image = m_still(state.overlay))
                frames.push_back(OverlayFrame{std::move(*image), state});
        }
        return frames;
    }

private:
    const EditorRenderSnapshot& m_snapshot;
    bool m_screenUnavailable;
    std::function<std::optional<QImage>(const MediaOverlay&)> m_still;
};

// Whether a compositor made for one prepared project draws the other's frames as its own would:
// the same canvas, look, pointer, package and device.
bool drawsAlike(const PreparedRenderProject& a, const PreparedRenderProject& b)
{
    const RecordingProject& p = a.project();
    const RecordingProject& q = b.project();
    return a.canvasSize() == b.canvasSize() && a.package() == b.package() && p.canvas == q.canvas
           && p.cursor == q.cursor && a.showsDeviceModel3D() == b.showsDeviceModel3D()
           && (!a.showsDeviceModel3D() || p.deviceFrame.scale == q.deviceFrame.scale);
}

} // namespace

StageClocks stageClocks(const EditorRenderSnapshot& snapshot, const PreparedRenderProject& prepared)
{
    StageClocks clocks;
    clocks.timelineTime = snapshot.playheadTime;
    const auto mapped = prepared.sourceTimes(clocks.timelineTime);
    clocks.screenSourceTime = mapped.screen;
    const RecordingProject& project = prepared.project();
    if (mapped.camera && project.camera.enabled && project.media.camera)
        clocks.cameraSourceTime = mapped.camera;
    return clocks;
}

StageRenderer::StageRenderer(CompositorSources sources)
    : m_sources(sources)
{
}

StageRenderer::~StageRenderer() = default;

const PreparedRenderProject& StageRenderer::prepare(const EditorRenderSnapshot& snapshot,
                                                    const std::filesystem::path& package, QSize size)
{
    // A new revision or size makes the mappings, engines and compositor again; the pointer and key
    // recordings are read once whatever the revision.
    if (!m_prepared || m_preparedFor != snapshot.project || m_prepared->canvasSize() != size
        || m_prepared->package() != package) {
        const auto previous = std::move(m_prepared);
        m_prepared = PreparedRenderProject::prepare(*snapshot.project, package, size);
        m_preparedFor = snapshot.project;
        // Most edits (overlays, zooms, pieces) leave the look alone: the compositor keeps its
        // backgrounds, masks and shadows then.
        if (!m_compositor || !previous || !drawsAlike(*previous, *m_prepared))
            m_compositor.emplace(makeFrameCompositor(*m_prepared, m_sources));
    }
    return *m_prepared;
}

std::optional<QImage> StageRenderer::stillPicture(const MediaOverlay& overlay)
{
    if (const auto found = m_stills.find(overlay.mediaPath); found != m_stills.end()) {
        if (found->second.isNull())
            return std::nullopt;
        return found->second;
    }
    QImage image;
    if (const auto path = resolvePackagePath(m_prepared->package(), overlay.mediaPath))
        if (auto decoded = decodeImage(QString::fromStdString(path->string())))
            image = std::move(*decoded);
    m_stills.emplace(overlay.mediaPath, image);
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::expected<FrameInputs, MediaError> StageRenderer::inputs(const EditorRenderSnapshot& snapshot,
                                                             const std::filesystem::path& package,
                                                             const StageOptions& options)
{
    if (!snapshot.project || options.size.isEmpty())
        return std::unexpected(MediaError::invalidRequest);
    const PreparedRenderProject& prepared = prepare(snapshot, package, options.size);
    m_lastClocks = stageClocks(snapshot, prepared);
    PlayerPictures pictures(snapshot, options.screenUnavailable, [this](const MediaOverlay& overlay) { return stillPicture(overlay); });
    PreparedRenderProject::SourceTimes times{m_lastClocks.screenSourceTime, m_lastClocks.cameraSourceTime};
    // A recording that can't be shown keeps its card, which says so, in a gap too.
    if (options.screenUnavailable && !times.screen)
        times.screen = prepared.mapper().clampedSourceTime(m_lastClocks.timelineTime);
    auto in = gatherFrameInputs(prepared, times, m_lastClocks.timelineTime, pictures,
                                FrameGatherOptions{options.withoutZoom});
    if (in)
        in->cameraLayers = m_cameraAnimation.layersAt(std::move(in->cameraLayers), m_lastClocks.timelineTime,
                                                      options.animatesStyleChanges);
    return in;
}

std::optional<QImage> StageRenderer::render(const EditorRenderSnapshot& snapshot, const std::filesystem::path& package,
                                            const StageOptions& options)
{
    auto in = inputs(snapshot, package, options);
    if (!in)
        return std::nullopt;
    m_compositor->setQuality(options.quality);
    if (m_prepared->showsDeviceModel3D())
        m_lastScreenFrame = CanvasSettings::contentRect(QSizeF(options.size),
                                                        m_prepared->project().canvas.padding * options.size.height()
                                                            / referenceCanvasHeight,
                                                        in->contentAspectRatio);
    else
        m_lastScreenFrame = m_compositor->contentRect(*in);
    m_lastCameraFrames.clear();
    if (in->cameraImage) {
        const double w = options.size.width(), h = options.size.height();
        for (const CameraStyleInterpolator::Layer& layer : in->cameraLayers) {
            const QSizeF size(layer.rect.widthFraction * w, layer.rect.heightFraction * h);
            m_lastCameraFrames.emplace_back(
                QPointF(layer.rect.centerX * w - size.width() / 2, layer.rect.centerY * h - size.height() / 2), size);
        }
    }
    QImage frame;
    m_compositor->composeInto(frame, *in);
    return frame;
}

} // namespace pal
