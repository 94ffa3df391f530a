#include "editor/model/EditorRenderState.h"

#include "editor/audio/OverlayVideoPlayer.h"

namespace pal {

EditorRenderSnapshot EditorRenderState::snapshot() const
{
    EditorRenderSnapshot taken;
    std::shared_ptr<const CompositionPlayer> screen;
    std::shared_ptr<const CompositionPlayer> camera;
    std::vector<std::pair<Uuid, std::shared_ptr<const OverlayVideoPlayer>>> overlays;
    {
        std::lock_guard lock(m_mutex);
        taken.project = m_project;
        taken.projectRevision = m_projectRevision;
        taken.playheadTime = m_playheadTime;
        taken.isPlaying = m_isPlaying;
        taken.compositionGeneration = m_compositionGeneration;
        screen = m_screen;
        camera = m_camera;
        overlays = m_overlays;
    }
    // The players guard their own pictures; asking them outside this lock keeps it short.
    if (screen)
        taken.screen = screen->currentFrame();
    if (camera)
        taken.camera = camera->currentFrame();
    taken.overlays.reserve(overlays.size());
    for (const auto& [id, player] : overlays)
        taken.overlays.push_back(OverlayPlayerFrame{id, player->currentFrame()});
    return taken;
}

void EditorRenderState::setProject(std::shared_ptr<const RecordingProject> project)
{
    std::lock_guard lock(m_mutex);
    m_project = std::move(project);
    ++m_projectRevision;
}

void EditorRenderState::setPlayers(std::shared_ptr<const CompositionPlayer> screen, std::shared_ptr<const CompositionPlayer> camera)
{
    std::lock_guard lock(m_mutex);
    m_screen = std::move(screen);
    m_camera = std::move(camera);
}

void EditorRenderState::setOverlayPlayers(std::vector<std::pair<Uuid, std::shared_ptr<const OverlayVideoPlayer>>> players)
{
    std::lock_guard lock(m_mutex);
    m_overlays = std::move(players);
}

void EditorRenderState::setPlayhead(double time, bool playing)
{
    std::lock_guard lock(m_mutex);
    m_playheadTime = time;
    m_isPlaying = playing;
}

void EditorRenderState::setCompositionGeneration(std::uint64_t generation)
{
    std::lock_guard lock(m_mutex);
    m_compositionGeneration = generation;
}

} // namespace pal
