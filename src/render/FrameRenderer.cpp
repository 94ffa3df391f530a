#include "render/FrameRenderer.h"

#include "render/FrameInputsGathering.h"

namespace pal {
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
    return makeFrameCompositor(*m_prepared, m_compositorSources);
}

FrameRenderer::FrameRenderer(FrameRenderer&&) noexcept = default;
FrameRenderer& FrameRenderer::operator=(FrameRenderer&&) noexcept = default;
FrameRenderer::~FrameRenderer() = default;

namespace {

// The recordings' decoders, read forward for an export.
class DecodedPictures final : public FramePictures {
public:
    DecodedPictures(FrameSources& sources, bool sequential)
        : m_sources(sources)
        , m_sequential(sequential)
    {
    }
    std::expected<ScreenPicture, MediaError> screen(double sourceTime, QSize drawnSize) override
    {
        return m_sources.screenFrame(sourceTime, m_sequential, drawnSize);
    }
    std::optional<QImage> camera(double sourceTime) override { return m_sources.cameraFrame(sourceTime, m_sequential); }
    std::vector<OverlayFrame> overlays(std::span<const OverlayRenderState> states, double timelineTime) override
    {
        return m_sources.overlayFrames(states, timelineTime);
    }

private:
    FrameSources& m_sources;
    bool m_sequential;
};

} // namespace

std::expected<FrameInputs, MediaError> FrameRenderer::frameInputs(std::optional<double> screenSourceTime,
                                                                  std::optional<double> cameraSourceTime,
                                                                  bool sequential, double timelineTime)
{
    DecodedPictures pictures(m_sources, sequential);
    return gatherFrameInputs(*m_prepared, {screenSourceTime, cameraSourceTime}, timelineTime, pictures);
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
