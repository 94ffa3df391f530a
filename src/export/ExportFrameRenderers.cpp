#include "export/ExportFrameRenderers.h"

#include "render/FrameRenderer.h"
#include "render/PreparedRenderProject.h"

namespace pal {
namespace {

class SequentialFrameRenderer : public ExportFrameRenderer {
public:
    explicit SequentialFrameRenderer(std::shared_ptr<const PreparedRenderProject> prepared)
        : m_renderer(std::move(prepared))
    {
    }

    std::expected<void, std::string> renderInto(QImage& frame, double timelineTime) override
    {
        const PreparedRenderProject::SourceTimes times = m_renderer.prepared().sourceTimes(timelineTime);
        if (auto rendered = m_renderer.renderInto(frame, times.screen, times.camera, true, timelineTime); !rendered)
            return std::unexpected(std::string(mediaErrorDescription(rendered.error())));
        return {};
    }

private:
    FrameRenderer m_renderer;
};

} // namespace

ExportRendererFactory frameRendererFactory()
{
    return [](const RecordingProject& project, const std::filesystem::path& package, QSize canvas,
              int count) -> std::expected<ExportFrameRenderers, std::string> {
        const auto prepared = PreparedRenderProject::prepare(project, package, canvas);
        ExportFrameRenderers renderers;
        for (int i = 0; i < count; ++i)
            renderers.push_back(std::make_unique<SequentialFrameRenderer>(prepared));
        return renderers;
    };
}

} // namespace pal
