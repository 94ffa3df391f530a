#pragma once
// The players of the project's video overlays in the editor's preview: one per overlay, made the
// first time the preview asks for it and dropped once its overlay is deleted. Seeks, play and pause
// bring them to the playhead; during playback a tick touches a player only when its overlay starts,
// ends or is moved, so a running overlay video plays on its own clock in between. Main thread only.

#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/audio/PlaybackContext.h"
#include "project/MediaOverlay.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pal {

class OverlayVideoPlayers {
public:
    OverlayVideoPlayers(PlaybackContext& context, OverlayVideoPlayerFactory makePlayer);

    // Overlays whose file has a video extension (in any case) are videos; the others get no player.
    static bool isVideoOverlay(const MediaOverlay& overlay);

    // The overlay's player, made paused at its start on first request; nothing for an overlay that
    // is not a video. Players are kept by overlay id: a later change of the file keeps the player.
    std::shared_ptr<OverlayVideoPlayer> overlayPlayer(const MediaOverlay& overlay);
    // Every player that exists now, by overlay id.
    std::vector<std::pair<Uuid, std::shared_ptr<OverlayVideoPlayer>>> players() const;
    // Brings every existing player to timeline time t (never makes one).
    void syncOverlayPlayers(double t, double toleranceSeconds);
    // The per-tick update: a player is only touched when its overlay became active or inactive or was
    // moved in time.
    void updateOverlayPlayers(double t);
    // Drops the players of deleted overlays.
    void pruneOverlayPlayers();
    void tearDown();

    std::size_t playerCount() const { return m_players.size(); }

private:
    struct Timing {
        double startTime = 0;
        double duration = 0;

        bool operator==(const Timing&) const = default;
    };
    void applyTimeline(const MediaOverlay& overlay, OverlayVideoPlayer& player, double t, double toleranceSeconds);

    PlaybackContext& m_context;
    OverlayVideoPlayerFactory m_makePlayer;
    std::unordered_map<Uuid, std::shared_ptr<OverlayVideoPlayer>> m_players;
    std::unordered_map<Uuid, bool> m_activeState;
    std::unordered_map<Uuid, Timing> m_timingState;
};

} // namespace pal
