#include "editor/model/EditorViewModel.h"

#include "editor/model/EditorViewModelParts.h"

#include <cmath>

namespace pal {
namespace {

using editorviewmodel::playerTime;

MediaTime toleranceTime(double seconds)
{
    // The tolerances are whole fractions of a second (1/30, 1/120); keep them exact.
    if (seconds <= 0)
        return MediaTime{0, MediaTime::preferredTimescale};
    return MediaTime{1, std::int32_t(std::lround(1.0 / seconds))};
}

// A step of exactly one frame back from the end lands this close to a frame before it.
constexpr double atEndSlackSeconds = 1e-6;

} // namespace

// Transport.

void EditorViewModel::play()
{
    if (m_isTornDown)
        return;
    // Playback rests on the end's picture, which a tick may report a hair before the end itself:
    // anywhere less than a frame before the end counts as the end.
    const double end = timelineDuration();
    if (end > 0 && end - currentTime() < frameSeconds() - atEndSlackSeconds)
        seek(0);
    startPlayback();
    syncCameraPlayer(0);
    if (m_follower)
        syncOverlays(currentTime(), 0);
}

double EditorViewModel::frameSeconds() const
{
    return 1.0 / double(std::max<std::int64_t>(project().source.fps, 1));
}

void EditorViewModel::startPlayback()
{
    if (m_isTornDown)
        return;
    applyRate();
    setPlaying(true);
    if (m_follower)
        m_follower->updateAudioPlayback(playheadTimeNow(), true, playingAudioToleranceSeconds);
}

void EditorViewModel::applyRate()
{
    m_player->setRate(playerRate());
    if (m_cameraPlayer)
        m_cameraPlayer->setRate(playerRate());
    if (m_follower)
        m_follower->setAudioRate(playerRate());
}

void EditorViewModel::pause()
{
    m_player->pause();
    if (m_cameraPlayer)
        m_cameraPlayer->pause();
    if (m_follower)
        m_follower->pauseAudio();
    setPlaying(false);
    if (m_follower)
        syncOverlays(currentTime(), 0);
}

void EditorViewModel::seek(double time)
{
    seekPlayers(std::max(std::min(time, timelineDuration()), 0.0), 0, {});
}

void EditorViewModel::seekScreen(double time, Tolerance tolerance, CompositionPlayer::SeekCompletion completion)
{
    ++m_playheadMoves;
    const MediaTime within = toleranceTime(tolerance);
    m_player->seek(playerTime(time), within, within, std::move(completion));
}

void EditorViewModel::syncCameraPlayer(Tolerance tolerance)
{
    if (!m_cameraPlayer)
        return;
    const MediaTime within = toleranceTime(tolerance);
    m_cameraPlayer->seek(playerTime(currentTime()), within, within);
    if (m_isPlaying)
        m_cameraPlayer->setRate(playerRate());
    else
        m_cameraPlayer->pause();
    m_playbackClock.setCameraCurrentTime(currentTime());
}

void EditorViewModel::setPlaybackSpeed(PlaybackSpeed speed)
{
    if (speed == m_playbackSpeed)
        return;
    m_playbackSpeed = speed;
    emit playbackSpeedChanged(speed);
    if (!m_isPlaying)
        return;
    applyRate();
    if (m_follower) {
        m_follower->updateAudioPlayback(playheadTimeNow(), true, playingAudioToleranceSeconds);
        syncOverlays(currentTime(), 0);
    }
}

void EditorViewModel::scrub(double time)
{
    if (!m_isScrubbing) {
        m_shouldResumeAfterScrub = m_shouldResumeAfterScrub || m_isPlaying;
        m_isScrubbing = true;
        pause();
    }
    const double clamped = std::max(std::min(time, timelineDuration()), 0.0);
    ++m_playheadMoves;
    m_playbackClock.setCurrentTime(clamped);
    m_pendingScrubTime = clamped;
    if (!m_scrubFlushTask)
        flushPendingScrub();
}

void EditorViewModel::flushPendingScrub()
{
    if (!m_pendingScrubTime)
        return;
    seekPlayers(*std::exchange(m_pendingScrubTime, std::nullopt), scrubToleranceSeconds, {});
    const std::uint64_t pause = ++m_scrubPauseSerial;
    m_scrubFlushTask = m_environment.scheduler.schedule(scrubPause, [this, pause] {
        // The handle is this task's own: let it go after the task has run, not inside it; and only
        // if no newer pause (or the end of the drag) came first.
        post([this, pause] {
            if (pause != m_scrubPauseSerial)
                return;
            m_scrubFlushTask.reset();
            if (m_isScrubbing && m_pendingScrubTime)
                flushPendingScrub();
        });
    });
}

void EditorViewModel::endScrubbing()
{
    if (!m_isScrubbing)
        return;
    m_isScrubbing = false;
    m_pendingScrubTime.reset();
    m_scrubFlushTask.reset();
    ++m_scrubPauseSerial;
    const bool resume = m_shouldResumeAfterScrub;
    seekPlayers(currentTime(), 0, [this, resume] {
        // A scrub that began meanwhile resumes at its own end instead.
        if (!resume || m_isScrubbing)
            return;
        m_shouldResumeAfterScrub = false;
        startPlayback();
        if (m_follower)
            syncOverlays(currentTime(), 0);
    });
}

void EditorViewModel::seekPlayers(double time, Tolerance tolerance, std::function<void()> completion)
{
    if (completion)
        seekScreen(time, tolerance, [then = later(std::move(completion))](bool) { then(); });
    else
        seekScreen(time, tolerance);
    if (m_follower)
        m_follower->updateAudioPlayback(time, true, tolerance);
    m_playbackClock.setCurrentTime(time);
    if (m_follower)
        m_follower->resetSoundSchedules(time);
    syncCameraPlayer(tolerance);
    if (m_follower)
        syncOverlays(time, tolerance);
}

void EditorViewModel::setPowerSaving(bool powerSaving)
{
    const int fps = powerSaving ? powerSavingPreviewUpdateRate : previewUpdateRate;
    if (fps == m_previewUpdateFPS)
        return;
    m_previewUpdateFPS = fps;
    removeTimeObservers();
    installTimeObservers(fps);
}

void EditorViewModel::installTimeObservers(int fps)
{
    const MediaTime interval{1, fps};
    // A tick runs after the player's callback has returned, never inside it.
    m_timeObserverToken = m_player->addPeriodicTimeObserver(interval, reportedLater([this](double time) {
        handlePlaybackTick(time);
    }));
    if (m_cameraPlayer)
        m_cameraTimeObserverToken = m_cameraPlayer->addPeriodicTimeObserver(interval, reportedLater([this](double time) {
            m_playbackClock.setCameraCurrentTime(time);
        }));
}

std::function<void(double)> EditorViewModel::reportedLater(std::function<void(double)> handle)
{
    return [this, handle = std::move(handle)](double time) {
        post([this, handle, time, moves = m_playheadMoves] {
            if (moves == m_playheadMoves)
                handle(time);
        });
    };
}

void EditorViewModel::removeTimeObservers()
{
    if (m_timeObserverToken)
        m_player->removeTimeObserver(*std::exchange(m_timeObserverToken, std::nullopt));
    if (m_cameraTimeObserverToken) {
        if (m_cameraPlayer)
            m_cameraPlayer->removeTimeObserver(*m_cameraTimeObserverToken);
        m_cameraTimeObserverToken.reset();
    }
}

void EditorViewModel::handlePlaybackTick(double time)
{
    // While a scrub's position waits for its turn to seek, the player still shows an earlier one.
    if (m_pendingScrubTime)
        return;
    const double end = timelineDuration();
    if (m_isPlaying && end > 0 && end <= time) {
        m_playbackClock.setCurrentTime(time);
        handlePlaybackEnd();
        return;
    }
    // The player keeps its time on a coarser grid than ours: a seek to the end comes back a rounding
    // past it, and the playhead would read later than the timeline's length.
    if (end > 0)
        time = std::min(time, end);
    if (m_isPlaying && m_follower) {
        m_follower->playDueClickSounds(time);
        m_follower->playDueKeySounds(time);
    }
    m_playbackClock.setCurrentTime(time);
    if (m_follower) {
        m_follower->updateOverlayPlayers(time);
        m_follower->updateAudioPlayback(playheadTimeNow(), false, playingAudioToleranceSeconds);
        publishOverlayPlayers();
    }
}

void EditorViewModel::handlePlaybackEnd()
{
    if (!m_isPlaying)
        return;
    pause();
    seek(timelineDuration());
}

void EditorViewModel::installEndObserver(const CompositionPlayer::Item& item)
{
    if (m_endObserver)
        m_player->removeEndObserver(*m_endObserver);
    m_endObserver = m_player->addEndObserver(item, later([this] { handlePlaybackEnd(); }));
}

void EditorViewModel::setPlaying(bool playing)
{
    if (playing == m_isPlaying)
        return;
    m_isPlaying = playing;
    m_renderState->setPlayhead(currentTime(), playing);
    emit isPlayingChanged(playing);
}

} // namespace pal
