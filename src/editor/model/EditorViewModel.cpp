#include "editor/model/EditorViewModel.h"

#include "editor/audio/AudioTrackAnalysis.h"
#include "editor/audio/OverlayVideoPlayer.h"
#include "editor/model/EditorViewModelParts.h"

#include "platform/log/AppLog.h"
#include "project/PackagePath.h"

#include <algorithm>

namespace pal {
namespace {

using editorviewmodel::trackFiles;

template <class Events, class Key>
void stableSortBy(Events& events, Key key)
{
    std::stable_sort(events.begin(), events.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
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
