#include "editor/audio/OverlayVideoPlayers.h"

#include "features/overlays/MediaOverlayEngine.h"
#include "project/PackagePath.h"

#include <QThread>

#include <unordered_set>

namespace pal {

namespace {

bool isActiveAt(const MediaOverlay& overlay, double t)
{
    return overlay.startTime <= t && t < overlay.startTime + overlay.duration;
}

// A player decodes on a thread of its own and answers through its thread's event loop: it is
// destroyed on that thread, whoever lets go of it last.
std::shared_ptr<OverlayVideoPlayer> shared(std::unique_ptr<OverlayVideoPlayer> player)
{
    return std::shared_ptr<OverlayVideoPlayer>(player.release(), [](OverlayVideoPlayer* released) {
        if (!released || QThread::currentThread() == released->thread())
            delete released;
        else
            released->deleteLater();
    });
}

} // namespace

OverlayVideoPlayers::OverlayVideoPlayers(PlaybackContext& context, OverlayVideoPlayerFactory makePlayer)
    : m_context(context)
    , m_makePlayer(std::move(makePlayer))
{
}

bool OverlayVideoPlayers::isVideoOverlay(const MediaOverlay& overlay)
{
    return MediaOverlayEngine::isVideoPath(overlay.mediaPath);
}

std::shared_ptr<OverlayVideoPlayer> OverlayVideoPlayers::overlayPlayer(const MediaOverlay& overlay)
{
    if (!isVideoOverlay(overlay))
        return nullptr;
    if (const auto found = m_players.find(overlay.id); found != m_players.end())
        return found->second;
    // A name that would lead out of the package gives a player of nothing, which shows nothing.
    auto file = resolvePackagePath(m_context.packagePath(), overlay.mediaPath);
    auto player = shared(m_makePlayer(file ? *file : std::filesystem::path()));
    return m_players.emplace(overlay.id, std::move(player)).first->second;
}

std::vector<std::pair<Uuid, std::shared_ptr<OverlayVideoPlayer>>> OverlayVideoPlayers::players() const
{
    return {m_players.begin(), m_players.end()};
}

void OverlayVideoPlayers::pruneOverlayPlayers()
{
    std::unordered_set<Uuid> ids;
    for (const auto& overlay : m_context.project().mediaOverlays)
        ids.insert(overlay.id);
    for (auto it = m_players.begin(); it != m_players.end();) {
        if (ids.contains(it->first)) {
            ++it;
            continue;
        }
        it->second->pause();
        m_activeState.erase(it->first);
        m_timingState.erase(it->first);
        it = m_players.erase(it);
    }
}

void OverlayVideoPlayers::applyTimeline(const MediaOverlay& overlay, OverlayVideoPlayer& player, double t,
                                        double toleranceSeconds)
{
    const bool active = isActiveAt(overlay, t);
    m_activeState[overlay.id] = active;
    m_timingState[overlay.id] = Timing{overlay.startTime, overlay.duration};
    if (!active) {
        player.pause();
        return;
    }
    // A video shorter than its overlay holds its last picture.
    player.seek(MediaOverlayEngine::mediaTime(overlay, t), toleranceSeconds);
    if (m_context.isPlaying())
        player.play(m_context.playbackRate());
    else
        player.pause();
}

void OverlayVideoPlayers::syncOverlayPlayers(double t, double toleranceSeconds)
{
    pruneOverlayPlayers();
    for (const auto& overlay : m_context.project().mediaOverlays) {
        if (!isVideoOverlay(overlay))
            continue;
        if (const auto player = m_players.find(overlay.id); player != m_players.end())
            applyTimeline(overlay, *player->second, t, toleranceSeconds);
    }
}

void OverlayVideoPlayers::updateOverlayPlayers(double t)
{
    pruneOverlayPlayers();
    for (const auto& overlay : m_context.project().mediaOverlays) {
        if (!isVideoOverlay(overlay))
            continue;
        const auto player = m_players.find(overlay.id);
        if (player == m_players.end())
            continue;
        const bool active = isActiveAt(overlay, t);
        const auto timing = m_timingState.find(overlay.id);
        const bool timingUnchanged = timing != m_timingState.end()
                                     && timing->second == Timing{overlay.startTime, overlay.duration};
        const auto recorded = m_activeState.find(overlay.id);
        const bool apply = recorded != m_activeState.end() ? recorded->second != active || !timingUnchanged
                                                           : active || !timingUnchanged;
        if (apply)
            applyTimeline(overlay, *player->second, t, 0);
    }
}

void OverlayVideoPlayers::tearDown()
{
    for (const auto& [id, player] : m_players)
        player->pause();
    m_players.clear();
    m_activeState.clear();
    m_timingState.clear();
}

} // namespace pal
