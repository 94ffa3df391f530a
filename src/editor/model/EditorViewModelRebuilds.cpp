#include "editor/model/EditorViewModel.h"

#include "editor/model/EditorViewModelParts.h"

#include "platform/log/AppLog.h"
#include "render/ScreenPicturesEnd.h"

namespace pal {
namespace {

using editorviewmodel::playerTime;
using editorviewmodel::trackFiles;

} // namespace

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

} // namespace pal
