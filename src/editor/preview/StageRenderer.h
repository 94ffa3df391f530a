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

// The moment a snapshot shows. The screen player's picture decides it when it has one: its
// timeline instant is t and its file instant is s, so the cursor, zoom and overlays drawn over it are
// those of the picture shown, also while a seek or a rebuilt composition is on its way. Whether a
// track shows anything at t is the project's mapping's answer.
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
