#pragma once
// Everything that follows the editor's playhead besides the screen and camera pictures: the
// audio-track players, the video overlays and the click and key sounds, driven together at the
// moments the transport sets (every tick, seek, scrub step, play, pause, speed change and
// composition swap). Main thread only. Times are timeline seconds; tolerances are seconds either side.

#include "editor/audio/AudioTrackPlayback.h"
#include "editor/audio/OverlayVideoPlayers.h"
#include "editor/audio/SoundSchedules.h"

namespace pal {

class EditorPlaybackFollowers {
public:
    // The recorded left clicks (recording times) and key presses (in time order) never change while
    // the editor is open.
    EditorPlaybackFollowers(PlaybackContext& context, AudioTrackPlayerFactory makeTrackPlayer,
                            OverlayVideoPlayerFactory makeOverlayPlayer, EditorSoundEffects& soundEffects,
                            std::vector<double> clickTimestamps, std::vector<KeyboardEvent> keyPresses,
                            AudioTrackAnalysis::Analyzer analyzer = analyzeAudioFile);

    // One playback tick, in the order the preview needs: due click and key sounds, the overlays,
    // then the audio tracks.
    void tick(double time);
    // A jump of the playhead (seek, scrub step, composition swap): every player brought to the time,
    // and nothing at or before it sounds afterwards.
    void jump(double time, double toleranceSeconds);
    // Playback starts, or its speed changes while it plays: every player at the model's rate.
    void play(double time);
    // Playback stops: the players stay where they are.
    void pause(double time);

    // The pieces, for the callers that drive them one by one.
    AudioTrackPlayback& audio() { return m_audio; }
    const AudioTrackPlayback& audio() const { return m_audio; }
    OverlayVideoPlayers& overlays() { return m_overlays; }
    const OverlayVideoPlayers& overlays() const { return m_overlays; }
    SoundSchedules& sounds() { return m_sounds; }

    void tearDown();

private:
    PlaybackContext& m_context;
    AudioTrackPlayback m_audio;
    OverlayVideoPlayers m_overlays;
    SoundSchedules m_sounds;
};

} // namespace pal
