#include "editor/model/EditorViewModel.h"

#include "editor/audio/AudioTrackAnalysis.h"
#include "editor/audio/OverlayVideoPlayer.h"

#include "platform/log/AppLog.h"
#include "project/PackagePath.h"
#include "render/ScreenPicturesEnd.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

MediaTime playerTime(double seconds)
{
    return MediaTime::fromSeconds(seconds).value_or(MediaTime{});
}

MediaTime toleranceTime(double seconds)
{
    // The tolerances are whole fractions of a second (1/30, 1/120); keep them exact.
    if (seconds <= 0)
        return MediaTime{0, MediaTime::preferredTimescale};
    return MediaTime{1, std::int32_t(std::lround(1.0 / seconds))};
}

// A step of exactly one frame back from the end lands this close to a frame before it.
constexpr double atEndSlackSeconds = 1e-6;

template <class Events, class Key>
void stableSortBy(Events& events, Key key)
{
    std::stable_sort(events.begin(), events.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
}

// Which file each audio track plays: what the track players are made for.
std::vector<std::pair<Uuid, std::string>> trackFiles(const RecordingProject& project)
{
    std::vector<std::pair<Uuid, std::string>> files;
    files.reserve(project.audioTracks.size());
    for (const auto& track : project.audioTracks)
        files.emplace_back(track.id, track.mediaPath);
    return files;
}

template <class Value>
const Value& emptyValue()
{
    static const Value none;
    return none;
}

} // namespace

EditorViewModel::EditorViewModel(ProjectDocument& document, std::vector<CursorEvent> cursorEvents,
                                 std::vector<KeyboardEvent> keyboardEvents, std::set<EditorProjectLoadWarning> warnings,
                                 EditorViewModelEnvironment environment, QObject* parent)
    : QObject(parent), m_document(document), m_environment(std::move(environment)),
      m_player(m_environment.media.makePlayer()), m_mediaLoadWarnings(std::move(warnings)),
      m_keyboardEvents(std::move(keyboardEvents))
{
    if (m_environment.soundOutput) {
        m_clickSoundPlayer = std::make_unique<LiveClickSoundPlayer>(*m_environment.soundOutput, m_environment.soundLoader);
        m_keySoundPlayer = std::make_unique<LiveKeySoundPlayer>(*m_environment.soundOutput, m_environment.soundLoader);
    }

    // Names come from the project file: only a file inside the package is ever opened.
    const RecordingProject& opened = project();
    const std::string screenName = opened.media.screenFile();
    if (auto screen = resolvePackagePath(packagePath(), screenName)) {
        m_screenSourceURL = std::move(*screen);
    } else {
        AppLog::error(LogCategory::editor, "Refusing the screen recording's name: %{public}s", {describe(screen.error())});
        m_loadError = std::string(screenLoadFailedText);
    }
    if (opened.media.camera) {
        if (auto camera = resolvePackagePath(packagePath(), *opened.media.camera)) {
            m_cameraSourceURL = std::move(*camera);
            m_cameraPlayer = m_environment.media.makePlayer();
        } else {
            AppLog::error(LogCategory::editor, "Ignoring unavailable camera media: %{public}s", {describe(camera.error())});
            m_mediaLoadWarnings.insert(EditorProjectLoadWarning::cameraUnavailable);
        }
    }

    installTimeObservers(m_previewUpdateFPS);
    if (!m_screenSourceURL.empty())
        loadScreenDuration();

    m_cursorSmoother = CursorSmoother(cursorEvents);
    m_hasCursorMovement = std::ranges::any_of(cursorEvents, [](const CursorEvent& e) { return e.event == CursorEventKind::move; });
    for (const CursorEvent& event : cursorEvents)
        if (event.event == CursorEventKind::leftClick)
            m_clickEvents.push_back(event);
    stableSortBy(m_clickEvents, [](const CursorEvent& e) { return e.timestamp; });
    for (const CursorEvent& click : m_clickEvents)
        m_clickTimestamps.push_back(click.timestamp);
    m_sortedKeyboardEvents = m_keyboardEvents;
    stableSortBy(m_sortedKeyboardEvents, [](const KeyboardEvent& e) { return e.timestamp; });
    for (const KeyboardEvent& key : m_sortedKeyboardEvents)
        m_keyTimestamps.push_back(key.timestamp);

    if (m_environment.followers)
        m_follower = m_environment.followers(*this);
    if (m_follower && m_follower->analysis())
        connect(m_follower->analysis(), &AudioTrackAnalysis::resultsChanged, this, [this] { analysisResultsChanged(); });
    syncAudioTrackPlayers();

    publishProject();
    publishPlayers();
    connect(&m_playbackClock, &EditorPlaybackClock::currentTimeChanged, this,
            [this](double time) { m_renderState->setPlayhead(time, m_isPlaying); });

    // The project at opening counts as seen: only later edits rebuild through the quiet-time wait.
    m_lastEditSignature = TimelineEditSignature::of(opened);
    preloadKeySounds(opened.keyboardOverlaySettings.keySoundPack.value_or(KeySoundPack::none));
    preloadClickSound(opened);
    m_projectConnection = connect(&m_document, &ProjectDocument::projectChanged, this, [this] { projectChanged(); });
}

EditorViewModel::~EditorViewModel()
{
    // Pending work dies with the model; nothing a player says on its way out is posted.
    m_isBeingDestroyed = true;
    m_posted.clear();
    m_scrubFlushTask.reset();
    m_rebuildDebounce.reset();
    if (m_compositionRebuildTask)
        m_compositionRebuildTask->stop.request_stop();
    disconnect(m_projectConnection);
    removeTimeObservers();
    if (m_endObserver)
        m_player->removeEndObserver(*m_endObserver);
    m_player->pause();
    if (m_cameraPlayer)
        m_cameraPlayer->pause();
    if (m_follower)
        m_follower->pauseAudio();
    m_renderState->setPlayers(nullptr, nullptr);
    m_renderState->setOverlayPlayers({});
    m_cameraPlayer.reset();
    m_player.reset();
}

void EditorViewModel::tearDown()
{
    if (m_isTornDown)
        return;
    m_isTornDown = true;
    disconnect(m_projectConnection);
    m_rebuildDebounce.reset();
    if (m_compositionRebuildTask) {
        m_compositionRebuildTask->stop.request_stop();
        m_compositionRebuildTask.reset();
    }
    m_scrubFlushTask.reset();
    removeTimeObservers();
    if (m_endObserver) {
        m_player->removeEndObserver(*m_endObserver);
        m_endObserver.reset();
    }
    setPlaying(false);
    m_isScrubbing = false;
    m_shouldResumeAfterScrub = false;
    m_pendingScrubTime.reset();
    m_player->pause();
    m_player->replaceCurrentItem(nullptr, m_compositionRebuildGeneration);
    if (m_cameraPlayer) {
        m_cameraPlayer->pause();
        m_cameraPlayer->replaceCurrentItem(nullptr, m_compositionRebuildGeneration);
    }
    if (m_follower)
        m_follower->tearDown();
    m_renderState->setOverlayPlayers({});
    AppLog::debug(LogCategory::editor, "Editor playback torn down for %{public}s", {packagePath().filename().string()});
}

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
    m_timeObserverToken = m_player->addPeriodicTimeObserver(
        interval, [this](double time) { post([this, time] { handlePlaybackTick(time); }); });
    if (m_cameraPlayer)
        m_cameraTimeObserverToken = m_cameraPlayer->addPeriodicTimeObserver(
            interval, [this](double time) { post([this, time] { m_playbackClock.setCameraCurrentTime(time); }); });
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
    const double end = timelineDuration();
    if (m_isPlaying && end > 0 && end <= time) {
        m_playbackClock.setCurrentTime(time);
        handlePlaybackEnd();
        return;
    }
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

// Mappers.

const TimelineMapper& EditorViewModel::screenMapper()
{
    return m_mappers.screenMapper(project());
}

const TimelineMapper& EditorViewModel::cameraMapper()
{
    return m_mappers.cameraMapper(project());
}

const TimelineMapper& EditorViewModel::keySoundMapper()
{
    return m_mappers.keySoundMapper(project());
}

std::optional<double> EditorViewModel::currentScreenSourceTime()
{
    return screenMapper().sourceTime(currentTime());
}

// Loading and rebuilds.

void EditorViewModel::loadScreenDuration()
{
    QPointer<EditorViewModel> self(this);
    m_environment.media.loadDuration(m_screenSourceURL, [self](EditorMediaServices::DurationResult result) {
        if (!self)
            return;
        if (!result) {
            AppLog::error(LogCategory::editor, "Failed to load screen asset duration: %{public}s",
                          {std::string(mediaErrorDescription(result.error()))});
            self->setLoadError(std::string(screenLoadFailedText));
            return;
        }
        self->m_duration = *result;
        emit self->durationChanged(*result);
        // The file as recorded plays until the first edited composition replaces it.
        auto raw = std::make_shared<const EditedComposition>(
            EditedComposition::wholeFile(self->m_screenSourceURL, MediaTime{}, playerTime(*result)));
        self->m_player->replaceCurrentItem(raw, self->m_compositionRebuildGeneration);
        self->installEndObserver(raw);
        // The first build is neither debounced nor kept as the running task; a later request
        // supersedes it by generation.
        self->rebuildComposition(++self->m_compositionRebuildGeneration, std::stop_token{});
        self->m_environment.media.loadVideoExtent(self->m_screenSourceURL,
                                                  [self](std::optional<ReadableVideoExtent> extent) {
                                                      if (!self || !extent)
                                                          return;
                                                      self->m_screenPicturesExtent = *extent;
                                                      emit self->screenPicturesExtentChanged();
                                                  });
    });
}

std::optional<double> EditorViewModel::screenPicturesEndTime()
{
    if (!m_screenPicturesExtent)
        return std::nullopt;
    const TimelineMapper& mapper = screenMapper();
    const auto end = screenPicturesEnd(*m_screenPicturesExtent, mapper);
    return end ? firstTimelineTimeShowing(mapper, *end) : std::nullopt;
}

void EditorViewModel::projectChanged()
{
    const RecordingProject& now = project();
    publishProject();
    if (!m_isTornDown && trackFiles(now) != m_syncedTrackFiles)
        syncAudioTrackPlayers();
    const KeySoundPack pack = now.keyboardOverlaySettings.keySoundPack.value_or(KeySoundPack::none);
    if (pack != m_lastPreloadedPack)
        preloadKeySounds(pack);
    preloadClickSound(now);

    TimelineEditSignature signature = TimelineEditSignature::of(now);
    if (signature == m_lastEditSignature)
        return;
    m_lastEditSignature = std::move(signature);
    m_rebuildDebounce = m_environment.scheduler.schedule(rebuildQuietTime, [this] {
        post([this] {
            m_rebuildDebounce.reset();
            if (!m_isTornDown)
                scheduleCompositionRebuild();
        });
    });
}

void EditorViewModel::preloadClickSound(const RecordingProject& project)
{
    // Click sounds are handed over ahead of their moment; loading the file then could make one late.
    const ClickSoundOption option = project.cursor.effectiveClickSoundOption();
    if (option == m_lastPreloadedClick)
        return;
    m_lastPreloadedClick = option;
    if (m_clickSoundPlayer)
        m_clickSoundPlayer->preload(option);
}

void EditorViewModel::preloadKeySounds(KeySoundPack pack)
{
    m_lastPreloadedPack = pack;
    if (m_environment.preloadKeySounds)
        m_environment.preloadKeySounds(pack);
    else if (m_keySoundPlayer)
        m_keySoundPlayer->preload(pack);
}

void EditorViewModel::scheduleCompositionRebuild()
{
    if (m_compositionRebuildTask)
        m_compositionRebuildTask->stop.request_stop();
    const std::uint64_t generation = ++m_compositionRebuildGeneration;
    m_compositionRebuildTask.emplace(RebuildTask{generation, std::stop_source{}});
    const std::stop_token stop = m_compositionRebuildTask->stop.get_token();
    post([this, generation, stop] { rebuildComposition(generation, stop); });
}

void EditorViewModel::rebuildComposition(std::uint64_t generation, std::stop_token stop)
{
    if (m_isTornDown || isSuperseded(generation))
        return;
    TimelineItemRequest request{m_screenSourceURL, screenMapper(), std::nullopt, false};
    QPointer<EditorViewModel> self(this);
    m_environment.media.buildTimelineItem(std::move(request), stop,
                                          [self, generation, stop](EditorMediaServices::ItemResult screen) {
        if (!self)
            return;
        if (!screen) {
            self->screenBuildFailed(screen.error(), generation);
            return;
        }
        if (stop.stop_requested() || self->isSuperseded(generation))
            return;
        self->buildCameraThenSwap(generation, stop, std::move(*screen));
    });
}

void EditorViewModel::buildCameraThenSwap(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem)
{
    if (!m_cameraSourceURL) {
        swapItems(generation, stop, std::move(screenItem), nullptr);
        return;
    }
    TimelineItemRequest request{*m_cameraSourceURL, cameraMapper(), screenMapper().timelineDuration(), true};
    QPointer<EditorViewModel> self(this);
    m_environment.media.buildTimelineItem(
        std::move(request), stop,
        [self, generation, stop, screenItem = std::move(screenItem)](EditorMediaServices::ItemResult camera) mutable {
            if (!self)
                return;
            if (!camera) {
                if (camera.error().kind == TimelineCompositionError::Kind::cancelled || self->isSuperseded(generation))
                    return;
                AppLog::error(LogCategory::editor, "Ignoring unavailable camera media: %{public}s",
                              {camera.error().description()});
                self->dropCameraPlayer();
                if (stop.stop_requested())
                    return;
                self->swapItems(generation, stop, std::move(screenItem), nullptr);
                return;
            }
            if (stop.stop_requested())
                return;
            self->swapItems(generation, stop, std::move(screenItem), std::move(*camera));
        });
}

void EditorViewModel::dropCameraPlayer()
{
    if (m_cameraPlayer) {
        // A view may still hold it: it stays, paused and showing nothing.
        m_cameraPlayer->pause();
        m_cameraPlayer->replaceCurrentItem(nullptr, m_compositionRebuildGeneration);
        if (m_cameraTimeObserverToken)
            m_cameraPlayer->removeTimeObserver(*std::exchange(m_cameraTimeObserverToken, std::nullopt));
        m_cameraPlayer.reset();
        publishPlayers();
        emit cameraPlayerChanged();
    }
    m_cameraSourceURL.reset();
    if (m_mediaLoadWarnings.insert(EditorProjectLoadWarning::cameraUnavailable).second)
        emit mediaLoadWarningsChanged();
}

void EditorViewModel::swapItems(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem,
                                CompositionPlayer::Item cameraItem)
{
    if (m_isTornDown || isSuperseded(generation))
        return;
    // Read now rather than when the build began, so a seek or pause made meanwhile holds.
    const double previousTime = currentTime();
    const bool wasPlaying = m_isPlaying;
    if (wasPlaying && !m_isScrubbing && screenItem && m_player->currentTime() <= screenItem->durationSeconds()) {
        swapWhilePlaying(generation, stop, std::move(screenItem), std::move(cameraItem));
        return;
    }
    m_player->pause();
    if (m_cameraPlayer)
        m_cameraPlayer->pause();
    m_player->replaceCurrentItem(screenItem, generation);
    if (m_cameraPlayer)
        m_cameraPlayer->replaceCurrentItem(std::move(cameraItem), generation);
    m_renderState->setCompositionGeneration(generation);
    const double time = std::min(std::max(previousTime, 0.0), timelineDuration());
    installEndObserver(screenItem);
    m_playbackClock.setCurrentTime(time);
    m_playbackClock.setCameraCurrentTime(time);

    seekScreen(time, 0, [then = later([this, generation, stop, time, wasPlaying] {
                             seekCameraAfterSwap(generation, stop, time, wasPlaying);
                         })](bool) { then(); });
}

void EditorViewModel::swapWhilePlaying(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem,
                                       CompositionPlayer::Item cameraItem)
{
    // Each player keeps playing its old composition until the new one's picture at the playhead is
    // ready and then changes over; the sound follows the screen's change, so picture and sound stay
    // together and nothing stops.
    if (m_cameraPlayer)
        m_cameraPlayer->replaceCurrentItemAtPlayhead(std::move(cameraItem), generation, {});
    m_player->replaceCurrentItemAtPlayhead(
        screenItem, generation,
        [then = later([this, generation, stop, screenItem] { swappedWhilePlaying(generation, stop, screenItem); })](double) {
            then();
        });
    m_renderState->setCompositionGeneration(generation);
}

void EditorViewModel::swappedWhilePlaying(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem)
{
    if (stop.stop_requested() || isSuperseded(generation) || m_isTornDown)
        return;
    installEndObserver(screenItem);
    const double time = std::min(playheadTimeNow(), timelineDuration());
    if (m_follower) {
        // Placed at the playhead as it is now, the sound changes over with the picture.
        m_follower->updateAudioPlayback(time, true, 0);
        syncOverlays(time, 0);
        m_follower->resetSoundSchedules(time);
    }
    if (m_loadError == timelineBuildFailedText)
        setLoadError(std::nullopt);
    emit compositionSwapped();
}

void EditorViewModel::seekCameraAfterSwap(std::uint64_t generation, std::stop_token stop, double time, bool wasPlaying)
{
    if (stop.stop_requested() || isSuperseded(generation) || m_isTornDown)
        return;
    if (!m_cameraPlayer) {
        finishSwap(generation, stop, time, wasPlaying);
        return;
    }
    m_cameraPlayer->seek(playerTime(time), MediaTime{}, MediaTime{},
                         [then = later([this, generation, stop, time, wasPlaying] {
                             finishSwap(generation, stop, time, wasPlaying);
                         })](bool) { then(); });
}

void EditorViewModel::finishSwap(std::uint64_t generation, std::stop_token stop, double time, bool wasPlaying)
{
    if (stop.stop_requested() || isSuperseded(generation) || m_isTornDown)
        return;
    if (m_follower) {
        m_follower->updateAudioPlayback(time, true, 0);
        syncOverlays(time, 0);
        m_follower->resetSoundSchedules(time);
    }
    if (wasPlaying) {
        applyRate();
        setPlaying(true);
    }
    // A build that failed before must not keep its message over a timeline that now plays.
    if (m_loadError == timelineBuildFailedText)
        setLoadError(std::nullopt);
    emit compositionSwapped();
}

void EditorViewModel::screenBuildFailed(const TimelineCompositionError& error, std::uint64_t generation)
{
    if (error.kind == TimelineCompositionError::Kind::cancelled || isSuperseded(generation))
        return;
    AppLog::error(LogCategory::editor, "Failed to build timeline composition: %{public}s", {error.description()});
    setLoadError(std::string(timelineBuildFailedText));
}

// Published state.

const std::vector<float>& EditorViewModel::waveformPeaks() const
{
    return m_follower && m_follower->analysis() ? m_follower->analysis()->primaryWaveform() : emptyValue<std::vector<float>>();
}

const std::unordered_map<Uuid, std::vector<float>>& EditorViewModel::audioWaveformPeaks() const
{
    return m_follower && m_follower->analysis() ? m_follower->analysis()->waveformPeaks()
                                                : emptyValue<std::unordered_map<Uuid, std::vector<float>>>();
}

const std::unordered_map<Uuid, double>& EditorViewModel::audioAssetDurations() const
{
    return m_follower && m_follower->analysis() ? m_follower->analysis()->assetDurations()
                                                : emptyValue<std::unordered_map<Uuid, double>>();
}

const std::unordered_map<Uuid, std::string>& EditorViewModel::audioTrackErrors() const
{
    return m_follower && m_follower->analysis() ? m_follower->analysis()->trackErrors()
                                                : emptyValue<std::unordered_map<Uuid, std::string>>();
}

const std::unordered_map<Uuid, AudioActivityEnvelope>& EditorViewModel::voiceActivity() const
{
    return m_follower && m_follower->analysis() ? m_follower->analysis()->voiceActivity()
                                                : emptyValue<std::unordered_map<Uuid, AudioActivityEnvelope>>();
}

void EditorViewModel::analysisResultsChanged()
{
    const auto announce = [this](auto& announced, const auto& now, auto signal) {
        if (announced == now)
            return;
        announced = now;
        emit(this->*signal)();
    };
    announce(m_announcedWaveform, waveformPeaks(), &EditorViewModel::waveformPeaksChanged);
    announce(m_announcedPeaks, audioWaveformPeaks(), &EditorViewModel::audioWaveformPeaksChanged);
    announce(m_announcedDurations, audioAssetDurations(), &EditorViewModel::audioAssetDurationsChanged);
    announce(m_announcedErrors, audioTrackErrors(), &EditorViewModel::audioTrackErrorsChanged);
    announce(m_announcedActivity, voiceActivity(), &EditorViewModel::voiceActivityChanged);
}

void EditorViewModel::syncAudioTrackPlayers()
{
    if (m_isTornDown)
        return;
    m_syncedTrackFiles = trackFiles(project());
    if (m_follower)
        m_follower->syncAudioTrackPlayers();
}

std::shared_ptr<OverlayVideoPlayer> EditorViewModel::overlayPlayer(const MediaOverlay& overlay)
{
    if (!m_follower || m_isTornDown)
        return nullptr;
    auto player = m_follower->overlayPlayer(overlay);
    publishOverlayPlayers();
    return player;
}

void EditorViewModel::publishProject()
{
    // A copy of the project value shares every list with the document's, so this costs no list.
    m_renderState->setProject(std::make_shared<const RecordingProject>(project()));
}

void EditorViewModel::publishPlayers()
{
    m_renderState->setPlayers(m_player, m_cameraPlayer);
}

void EditorViewModel::syncOverlays(double time, Tolerance tolerance)
{
    if (!m_follower)
        return;
    m_follower->syncOverlayPlayers(time, tolerance);
    publishOverlayPlayers();
}

void EditorViewModel::publishOverlayPlayers()
{
    if (!m_follower)
        return;
    std::vector<std::pair<Uuid, std::shared_ptr<const OverlayVideoPlayer>>> players;
    for (auto& [id, player] : m_follower->overlayPlayers())
        players.emplace_back(id, std::move(player));
    m_renderState->setOverlayPlayers(std::move(players));
}

void EditorViewModel::setLoadError(std::optional<std::string> error)
{
    if (error == m_loadError)
        return;
    m_loadError = std::move(error);
    emit loadErrorChanged();
}

// Posted work.

void EditorViewModel::post(std::function<void()> task)
{
    postAfter(std::chrono::milliseconds{0}, std::move(task));
}

std::function<void()> EditorViewModel::later(std::function<void()> task)
{
    // A view may keep a player after the model is gone: its callbacks then do nothing.
    return [self = QPointer<EditorViewModel>(this), task = std::move(task)] {
        if (self)
            self->post(task);
    };
}

void EditorViewModel::postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    if (m_isBeingDestroyed)
        return;
    // A handle is let go only once its task has run, never while it runs.
    std::erase_if(m_posted, [](const PostedTask& p) { return p.done && !p.running; });
    auto entry = m_posted.insert(m_posted.end(), PostedTask{});
    entry->handle = m_environment.scheduler.schedule(delay, [this, entry, task = std::move(task)] {
        entry->running = true;
        task();
        entry->running = false;
        entry->done = true;
    });
}

} // namespace pal
