#include "editor/audio/EditorPlaybackFollowers.h"

namespace pal {

namespace {

// Audio corrections while playing may land this far from the sample asked for.
constexpr double playingAudioToleranceSeconds = 1.0 / 120;

} // namespace

EditorPlaybackFollowers::EditorPlaybackFollowers(PlaybackContext& context, AudioTrackPlayerFactory makeTrackPlayer,
                                                 OverlayVideoPlayerFactory makeOverlayPlayer,
                                                 EditorSoundEffects& soundEffects, std::vector<double> clickTimestamps,
                                                 std::vector<KeyboardEvent> keyPresses,
                                                 AudioTrackAnalysis::Analyzer analyzer)
    : m_context(context)
    , m_audio(context, std::move(makeTrackPlayer), std::move(analyzer))
    , m_overlays(context, std::move(makeOverlayPlayer))
    , m_sounds(context, soundEffects, std::move(clickTimestamps), std::move(keyPresses))
{
}

void EditorPlaybackFollowers::tick(double time)
{
    if (m_context.isPlaying()) {
        m_sounds.playDueClickSounds(time);
        m_sounds.playDueKeySounds(time);
    }
    m_overlays.updateOverlayPlayers(time);
    m_audio.updateAudioPlayback(time, false, playingAudioToleranceSeconds);
}

void EditorPlaybackFollowers::jump(double time, double toleranceSeconds)
{
    m_sounds.resetSoundSchedules(time);
    m_overlays.syncOverlayPlayers(time, toleranceSeconds);
    m_audio.updateAudioPlayback(time, true, toleranceSeconds);
}

void EditorPlaybackFollowers::play(double time)
{
    m_audio.setRateOfAllPlayers(m_context.playbackRate());
    m_audio.updateAudioPlayback(time, true, playingAudioToleranceSeconds);
    m_overlays.syncOverlayPlayers(time, 0);
}

void EditorPlaybackFollowers::pause(double time)
{
    m_audio.pauseAllPlayers();
    m_overlays.syncOverlayPlayers(time, 0);
}

void EditorPlaybackFollowers::tearDown()
{
    m_audio.tearDown();
    m_overlays.tearDown();
}

} // namespace pal
