#pragma once
// One stage frame from a render snapshot: the three clocks of the moment, what the frame shows
// (gathered exactly as an export gathers it, with the players' latest pictures in place of decoded
// ones) and the finished picture from the export's compositor.
//
// Not thread-safe: one renderer serves one thread (the stage's render worker, a test, a bench).

#include "editor/model/EditorRenderState.h"
#include "editor/preview/CameraStyleAnimation.h"
#include "editor/preview/StageTypes.h"
#include "render/FrameInputsGathering.h"

#include <QImage>
#include <QSize>

#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace pal {

// The moment a snapshot shows: t is the playhead, and each track's file time is where the project
// maps t, as an export takes them for its frame at t. The screen player's latest picture is the
// last one at or before that file time; whatever is drawn over it (cursor, zoom, overlays, camera,
// key label) is taken at t, so a still screen under a moving pointer shows the pointer moving.
StageClocks stageClocks(const EditorRenderSnapshot& snapshot, const PreparedRenderProject& prepared);

class StageRenderer {
public:
    explicit StageRenderer(CompositorSources sources = {});
    ~StageRenderer();

    // What the frame of the snapshot shows; fails when the screen is due but its player has no
    // picture yet.
    std::expected<FrameInputs, MediaError> inputs(const EditorRenderSnapshot& snapshot,
                                                  const std::filesystem::path& package, const StageOptions& options);
    // The finished frame; none when inputs() fails or there is no project or canvas yet.
    std::optional<QImage> render(const EditorRenderSnapshot& snapshot, const std::filesystem::path& package,
                                 const StageOptions& options);

    // The project prepared for the last snapshot (null before the first).
    const PreparedRenderProject* prepared() const { return m_prepared.get(); }
    StageClocks lastClocks() const { return m_lastClocks; }
    // Where render() put the screen card, in the frame's pixels.
    QRectF lastScreenFrame() const { return m_lastScreenFrame; }
    // The camera layers drawn in the last frame, in its pixels.
    const std::vector<QRectF>& lastCameraFrames() const { return m_lastCameraFrames; }

private:
    const PreparedRenderProject& prepare(const EditorRenderSnapshot& snapshot, const std::filesystem::path& package,
                                         QSize size);
    std::optional<QImage> stillPicture(const MediaOverlay& overlay);

    CompositorSources m_sources;
    std::shared_ptr<const RecordingProject> m_preparedFor;
    std::shared_ptr<const PreparedRenderProject> m_prepared;
    std::optional<FrameCompositor> m_compositor;
    StageClocks m_lastClocks;
    QRectF m_lastScreenFrame;
    std::vector<QRectF> m_lastCameraFrames;
    CameraStyleAnimation m_cameraAnimation;
    // Decoded still overlay pictures by package name; a name that can't be read is kept as null so
    // it is not read again every frame.
    std::map<std::string, QImage, std::less<>> m_stills;
};

} // namespace pal
