#pragma once
// FrameRenderer makes finished output frames of a project: for each timeline time it gathers what
// the frame shows (the screen and camera pictures, the crop, cursor, clicks, shortcut badge, zoom,
// 3-D pose, camera bubbles and overlays) and has the frame compositor draw it. Exports, copied and
// saved frames all come from here.
//
// Contract:
// - A renderer serves one job (an export, or one single frame) from one thread at a time. Frames may
//   be asked for in any order; `sequential` requests at rising times read the recordings forward,
//   and a time going back is still answered right. Single frames seek to each picture.
// - Several renderers may share one PreparedRenderProject and run on threads of their own at once:
//   each keeps its own decoders and compositor, and nothing else changes while frames are made. An
//   export reads with one renderer and draws with compositors of its own (makeCompositor()) on other
//   threads: frameInputs() is the reading half of render(), FrameCompositor the drawing half.
// - A frame fails only when the screen recording's picture can't be had; the renderer stays usable.
//   A missing camera picture, overlay picture, event file or 3-D device leaves that part out.

#include "platform/media/MediaError.h"
#include "render/FrameSources.h"
#include "render/PreparedRenderProject.h"
#include "render/compositor/FrameCompositor.h"

#include <QImage>
#include <QSize>

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>

namespace pal {

struct FrameRendererOptions {
    FrameSourceOptions sources;
    // Shared pictures and catalogues the compositor draws with; empty entries take the program's.
    CompositorSources compositor;
};

class FrameRenderer {
public:
    // A job of its own: prepares the project (see PreparedRenderProject::prepare).
    FrameRenderer(RecordingProject project, std::filesystem::path package, QSize canvasSize,
                  FrameRendererOptions options = {});
    // One of the renderers of a job that shares the prepared project.
    explicit FrameRenderer(std::shared_ptr<const PreparedRenderProject> prepared, FrameRendererOptions options = {});
    FrameRenderer(FrameRenderer&&) noexcept;
    FrameRenderer& operator=(FrameRenderer&&) noexcept;
    ~FrameRenderer();

    const PreparedRenderProject& prepared() const { return *m_prepared; }
    const std::shared_ptr<const PreparedRenderProject>& sharedPrepared() const { return m_prepared; }
    const TimelineMapper& mapper() const { return m_prepared->mapper(); }
    const TimelineMapper& cameraMapper() const { return m_prepared->cameraMapper(); }
    QSize canvasSize() const { return m_prepared->canvasSize(); }

    // The frame at timeline time t showing the screen recording at `screenSourceTime` and the camera
    // at `cameraSourceTime` (each absent in a gap of its track): an image of the canvas size.
    std::expected<QImage, MediaError> render(std::optional<double> screenSourceTime,
                                             std::optional<double> cameraSourceTime, bool sequential,
                                             double timelineTime);
    // The same into `frame`, reusing its memory when it already has the canvas size.
    std::expected<void, MediaError> renderInto(QImage& frame, std::optional<double> screenSourceTime,
                                               std::optional<double> cameraSourceTime, bool sequential,
                                               double timelineTime);
    // The frame at timeline time t with the source times the tracks map it to.
    std::expected<QImage, MediaError> renderAt(double timelineTime, bool sequential);

    // What render() hands the compositor for that frame.
    std::expected<FrameInputs, MediaError> frameInputs(std::optional<double> screenSourceTime,
                                                       std::optional<double> cameraSourceTime, bool sequential,
                                                       double timelineTime);

    // The job's pictures so far (readers, camera timing), for its statistics.
    const FrameSources& sources() const { return m_sources; }

    // Another compositor of this job's look, for a thread that draws what frameInputs() gathered.
    FrameCompositor makeCompositor() const;

private:
    std::shared_ptr<const PreparedRenderProject> m_prepared;
    FrameSources m_sources;
    CompositorSources m_compositorSources;
    // Made at the first frame drawn here; a job that only gathers never needs it.
    std::optional<FrameCompositor> m_compositor;
};

} // namespace pal
