#pragma once
// What follows the editor's playhead besides the screen and camera pictures: the audio-track
// players, the video overlays and the click and key sounds. The view model calls these at the
// moments its transport sets (every tick, seek, scrub step, play, pause, speed change and
// composition swap); an implementation reads the model's state through the model.
// Main thread only. Times are timeline seconds; tolerances are seconds either side.

#include "project/Uuid.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace pal {

class AudioTrackAnalysis;
class EditorViewModel;
class OverlayVideoPlayer;
struct MediaOverlay;

class EditorPlaybackFollower {
public:
    virtual ~EditorPlaybackFollower() = default;

    // The audio-track players to the time: seeked when forced or when they drifted, at the model's
    // current rate while it plays.
    virtual void updateAudioPlayback(double time, bool forceSeek, double toleranceSeconds) = 0;
    // Every audio-track player at this rate (playback starts, or a rebuild resumes it).
    virtual void setAudioRate(float rate) = 0;
    virtual void pauseAudio() = 0;
    // Audio-track players made and dropped to match the project.
    virtual void syncAudioTrackPlayers() = 0;

    // Every video-overlay player brought to the time; and the lighter update of a tick.
    virtual void syncOverlayPlayers(double time, double toleranceSeconds) = 0;
    virtual void updateOverlayPlayers(double time) = 0;

    // The click and key sounds due up to a tick's time; both schedules moved to a new time after a jump.
    virtual void playDueClickSounds(double time) = 0;
    virtual void playDueKeySounds(double time) = 0;
    virtual void resetSoundSchedules(double time) = 0;

    // The model is going away: stop every player and analysis and let go of them.
    virtual void tearDown() = 0;

    // What the model publishes of its followers. The analyses of the audio tracks' files (durations,
    // waveforms, voice activity, track errors); null when nothing is analysed.
    virtual const AudioTrackAnalysis* analysis() const { return nullptr; }
    // The player of a video overlay, made on first request; null for an overlay that isn't a video.
    virtual std::shared_ptr<OverlayVideoPlayer> overlayPlayer(const MediaOverlay&) { return nullptr; }
    // Every overlay player that exists now, by overlay id.
    virtual std::vector<std::pair<Uuid, std::shared_ptr<OverlayVideoPlayer>>> overlayPlayers() const { return {}; }
};

// Made once by the view model while it is constructed, before it first syncs the audio tracks.
using EditorPlaybackFollowerFactory = std::function<std::unique_ptr<EditorPlaybackFollower>(EditorViewModel&)>;

} // namespace pal
