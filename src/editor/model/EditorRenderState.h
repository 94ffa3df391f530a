#pragma once
// What a render worker composes a preview frame from, taken in one go on its own thread without
// waiting for the GUI thread: a revision of the project (the document's project value as it was
// after an edit; its lists are shared with the document's copy and never change), the playhead, and
// the latest picture of every player of the editor. Each picture says which timeline and file
// instant it shows and which composition it belongs to, so a worker composes it with the cursor,
// zoom and overlays of that instant even while a rebuilt composition is still on its way.
//
// Threads: the editor's view model writes on the GUI thread; snapshot() may be called on any thread
// and waits only for this object's own short lock, never for the GUI thread. The state holds the
// players by shared ownership, so a player dropped by the model stays valid for a snapshot under
// way; the pictures a snapshot holds are implicitly shared images, never copied.

#include "platform/media/CompositionPlayer.h"
#include "project/RecordingProject.h"
#include "project/Uuid.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pal {

class OverlayVideoPlayer;

struct OverlayPlayerFrame {
    Uuid overlayID;
    // Null until the overlay's player has a picture.
    QImage image;
};

struct EditorRenderSnapshot {
    // Null before the model published one.
    std::shared_ptr<const RecordingProject> project;
    // Grows with every change of the document's project.
    std::uint64_t projectRevision = 0;
    // The playback clock's time as last published, and whether playback runs.
    double playheadTime = 0;
    bool isPlaying = false;
    // The generation of the compositions the players were last given (frames of an older one may
    // still show until the new one's first picture).
    std::uint64_t compositionGeneration = 0;
    PlayerFrame screen;
    // Absent without a camera player.
    std::optional<PlayerFrame> camera;
    // The video overlays that have a player, by overlay.
    std::vector<OverlayPlayerFrame> overlays;
};

class EditorRenderState {
public:
    // Any thread.
    EditorRenderSnapshot snapshot() const;

    // GUI thread.
    void setProject(std::shared_ptr<const RecordingProject> project);
    void setPlayers(std::shared_ptr<const CompositionPlayer> screen, std::shared_ptr<const CompositionPlayer> camera);
    void setOverlayPlayers(std::vector<std::pair<Uuid, std::shared_ptr<const OverlayVideoPlayer>>> players);
    void setPlayhead(double time, bool playing);
    void setCompositionGeneration(std::uint64_t generation);

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<const RecordingProject> m_project;
    std::uint64_t m_projectRevision = 0;
    double m_playheadTime = 0;
    bool m_isPlaying = false;
    std::uint64_t m_compositionGeneration = 0;
    std::shared_ptr<const CompositionPlayer> m_screen;
    std::shared_ptr<const CompositionPlayer> m_camera;
    std::vector<std::pair<Uuid, std::shared_ptr<const OverlayVideoPlayer>>> m_overlays;
};

} // namespace pal
