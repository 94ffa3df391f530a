#include "export/ExportFrameRenderers.h"

#include "platform/image/ImageDecoder.h"
#include "platform/image/PictureCheck.h"
#include "platform/system/UsableProcessors.h"
#include "project/PackagePath.h"
#include "render/FrameRenderer.h"
#include "render/PreparedRenderProject.h"
#include "render/compositor/RepeatedFrameCheck.h"
#include "imageops/ParallelRows.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace pal {
namespace {

class PooledFrameRenderer : public ExportFrameRenderer {
public:
    PooledFrameRenderer(std::shared_ptr<const PreparedRenderProject> prepared, int workers, std::stop_token stop)
        : m_reader(std::move(prepared), options(stop, workers))
        , m_serialDrawing(workers >= usableProcessorCount())
    {
        for (int i = 0; i < workers; ++i)
            m_compositors.push_back(m_reader.makeCompositor());
    }

    std::expected<std::any, std::string> gather(double timelineTime, std::stop_token) override
    {
        const PreparedRenderProject::SourceTimes times = m_reader.prepared().sourceTimes(timelineTime);
        // The compositor decodes an image background once, with the reader and limits used here.
        if (!m_backgroundChecked) {
            m_backgroundChecked = true;
            if (const auto* image = std::get_if<CanvasBackground::Image>(&m_reader.prepared().project().canvas.background.value)) {
                const auto file = resolvePackagePath(m_reader.prepared().package(), image->path);
                if (!file || !checkImageDecodes(QString::fromStdString(file->string())))
                    return unreadable(image->path, "the background picture couldn't be read");
            }
        }
        auto inputs = m_reader.frameInputs(times.screen, times.camera, true, timelineTime);
        if (!inputs) {
            const std::string why(mediaErrorDescription(inputs.error()));
            if (inputs.error() == MediaError::cancelled)
                return std::unexpected(why);
            // Of a frame's pictures only the screen recording's can fail it (gone, damaged).
            return unreadable(m_reader.prepared().project().media.screenFile(),
                              "the screen recording couldn't be read (" + why + ")");
        }
        // A frame without one of its overlays' pictures is not the frame the project asks for.
        for (const OverlayRenderState& state : m_reader.prepared().overlayEngine().renderStates(timelineTime)) {
            const bool drawn = state.overlay.effect
                               || std::ranges::any_of(inputs->overlays, [&](const OverlayFrame& frame) {
                                      return frame.state.overlay.id == state.overlay.id;
                                  });
            if (!drawn)
                return unreadable(state.overlay.mediaPath, "an overlay's picture couldn't be read");
        }
        return std::any(std::move(*inputs));
    }

    std::expected<bool, std::string> compose(int worker, QImage& frame, const std::any& gathered,
                                             std::stop_token stop) override
    {
        const auto* inputs = std::any_cast<FrameInputs>(&gathered);
        if (!inputs || worker < 0 || std::size_t(worker) >= m_compositors.size())
            return std::unexpected(std::string("the frame wasn't gathered for this job"));
        // With a worker on every core, an operation's helpers would only take a core from another
        // frame (or the encoder) and add hand-overs; the pixels are the same either way.
        std::optional<imageops::SerialOnThisThread> serial;
        if (m_serialDrawing)
            serial.emplace();
        return m_compositors[std::size_t(worker)].composeInto(frame, *inputs, stop);
    }

    bool repeatsPrevious(const std::any& gathered) override
    {
        const auto* inputs = std::any_cast<FrameInputs>(&gathered);
        return inputs && m_repeats.repeatsLast(*inputs);
    }

    std::optional<std::string> unreadableFile() const override { return m_unreadable; }
    bool showsScreenPastItsPictures() const override { return m_reader.prepared().screenPicturesEnd().has_value(); }

private:
    std::unexpected<std::string> unreadable(const std::string& file, const std::string& what)
    {
        m_unreadable = file;
        return std::unexpected(what + ": " + file);
    }

    static FrameRendererOptions options(std::stop_token stop, int workers)
    {
        FrameRendererOptions options;
        options.sources.stop = std::move(stop);
        // The decoders feed the drawing threads: more decoder threads than those (two at least)
        // only held pictures and tables of their own. On eight cores a movie's export, drawn on
        // two threads, took as long with two decoder threads as with four, and 25 MB less memory.
        options.sources.decoderThreadCount = std::min(options.sources.decoderThreadCount, std::max(2, workers));
        return options;
    }

    FrameRenderer m_reader;
    bool m_serialDrawing;
    std::vector<FrameCompositor> m_compositors;
    bool m_backgroundChecked = false;
    // Used by gather()'s thread alone.
    RepeatedFrameCheck m_repeats;
    // Written by gather() alone; read once no frame is being made.
    std::optional<std::string> m_unreadable;
};

} // namespace

ExportRendererFactory frameRendererFactory()
{
    return [](const RecordingProject& project, const std::filesystem::path& package, QSize canvas, int workers,
              std::stop_token stop) -> std::expected<std::unique_ptr<ExportFrameRenderer>, std::string> {
        auto prepared = PreparedRenderProject::prepare(project, package, canvas);
        return std::make_unique<PooledFrameRenderer>(std::move(prepared), workers, std::move(stop));
    };
}

} // namespace pal
