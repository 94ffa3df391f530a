#pragma once
// The editor's model of one open project. It owns everything that plays the edited recording: the
// muted screen player, the camera player, the playback clock and the work that keeps them in step
// with the project (the composition rebuilt after timing edits, the mappers cached by signature);
// the audio tracks, video overlays and click and key sounds follow the playhead through an
// EditorPlaybackFollower. Views read its state and call its transport.
//
// Main thread only, but for renderState(), which hands a render worker everything it composes a
// preview frame from without this thread. Asynchronous work (the duration load, composition
// rebuilds, the scrub pause, seek completions, player callbacks) reaches the model through its
// scheduler or the media services and does nothing once the model is gone; work that a newer
// request overtakes carries a generation and applies nothing when it is no longer the newest.
//
// Ownership: the model owns its players, but shares them: a view that holds the camera player (or
// an overlay's) keeps a valid, paused player after the model dropped it, and may let go of it on
// any thread. Every picture the players deliver carries the timeline time, the file time and the
// composition generation (compositionRebuildGeneration of the rebuild that made the composition).

#include "audio/LiveSoundPlayers.h"
#include "editor/model/EditorMapperCaches.h"
#include "editor/model/EditorMediaServices.h"
#include "editor/model/EditorPlaybackClock.h"
#include "editor/model/EditorPlaybackFollower.h"
#include "editor/model/EditorRenderState.h"
#include "editor/model/PlaybackSpeed.h"
#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "audio/AudioActivityEnvelope.h"
#include "platform/audio/AudioOutput.h"
#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"
#include "project/KeySoundPack.h"
#include "project/LoadedEditorProject.h"
#include "project/ProjectDocument.h"
#include "project/Scheduler.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <vector>

namespace pal {

// What a view model works with besides its project.
struct EditorViewModelEnvironment {
    EditorMediaServices& media;
    Scheduler& scheduler;
    // Makes what follows the playhead besides the pictures; empty: nothing does.
    EditorPlaybackFollowerFactory followers;
    // The output the click and key sounds play on; null: the model has no sound players. Its latency
    // places every sound on the pictures' clock, so the followers' track players must play on it too.
    AudioOutput* soundOutput = nullptr;
    SoundClipLoader soundLoader = loadSoundClip;
    // Loads a key-sound pack ahead of use; empty: the model's own key sound player does.
    std::function<void(KeySoundPack)> preloadKeySounds;
};

class EditorViewModel : public QObject {
    Q_OBJECT
public:
    // Player times are made at this timescale; seeks take these tolerances either side.
    static constexpr double scrubToleranceSeconds = 1.0 / 30;
    static constexpr double playingAudioToleranceSeconds = 1.0 / 120;
    static constexpr std::chrono::milliseconds scrubPause{33};
    static constexpr std::chrono::milliseconds rebuildQuietTime{80};
    static constexpr int previewUpdateRate = 30;
    static constexpr int powerSavingPreviewUpdateRate = 15;

    static constexpr std::string_view screenLoadFailedText = "This recording's video couldn't be loaded.";
    static constexpr std::string_view timelineBuildFailedText = "The edited video timeline couldn't be prepared.";

    // The document must outlive the model. Never fails: missing media shows up in loadError and
    // mediaLoadWarnings.
    EditorViewModel(ProjectDocument& document, std::vector<CursorEvent> cursorEvents,
                    std::vector<KeyboardEvent> keyboardEvents, std::set<EditorProjectLoadWarning> warnings,
                    EditorViewModelEnvironment environment, QObject* parent = nullptr);
    ~EditorViewModel() override;

    // Stops everything the model runs; only the first call does anything.
    void tearDown();
    bool isTornDown() const { return m_isTornDown; }

    // Transport.
    void play();
    void pause();
    // An exact seek of every player to the time, clamped to the timeline.
    void seek(double time);
    void setPlaybackSpeed(PlaybackSpeed speed);
    // One position of a drag: the clock follows every call; players are sought at most once a
    // scrub pause, always to the newest position.
    void scrub(double time);
    void endScrubbing();
    // Chooses the update rate from the preview's power saving: the observers are put in again at
    // the new rate when it changed.
    void setPowerSaving(bool powerSaving);
    void installTimeObservers(int fps);
    void removeTimeObservers();

    // Mappers of the Clip, Camera and Key Sound tracks, cached by signature.
    const TimelineMapper& screenMapper();
    const TimelineMapper& cameraMapper();
    const TimelineMapper& keySoundMapper();
    // The screen source time at the playhead; absent in a gap.
    std::optional<double> currentScreenSourceTime();
    const EditorMapperCaches& mapperCaches() const { return m_mappers; }

    // State the views read.
    ProjectDocument& document() const { return m_document; }
    const RecordingProject& project() const { return m_document.project(); }
    const std::filesystem::path& packagePath() const { return m_document.packagePath(); }
    // The screen player, the same for the model's life.
    CompositionPlayer& player() const { return *m_player; }
    std::shared_ptr<CompositionPlayer> sharedPlayer() const { return m_player; }
    // Null without a camera file, and once the camera media proved unusable (cameraPlayerChanged).
    std::shared_ptr<CompositionPlayer> cameraPlayer() const { return m_cameraPlayer; }
    EditorPlaybackClock& playbackClock() { return m_playbackClock; }
    double currentTime() const { return m_playbackClock.currentTime(); }
    // The playhead at this moment: while playing, the screen player's time now (the published time is
    // up to a tick old). Sound is placed at it, since it keeps to its schedule from when it is placed.
    double playheadTimeNow() const { return m_isPlaying ? m_player->currentTime() : currentTime(); }
    bool isPlaying() const { return m_isPlaying; }
    bool isScrubbing() const { return m_isScrubbing; }
    bool shouldResumeAfterScrub() const { return m_shouldResumeAfterScrub; }
    PlaybackSpeed playbackSpeed() const { return m_playbackSpeed; }
    double playbackRate() const { return playbackSpeedPlayerRate(m_playbackSpeed); }
    int previewUpdateFPS() const { return m_previewUpdateFPS; }
    // One frame of the recording (a rate below 1 counts as 1): what the frame steps move by.
    double frameSeconds() const;
    // Length of the screen recording file, 0 until loaded; the timeline's length is the screen
    // mapper's.
    double duration() const { return m_duration; }
    double screenDuration() const { return m_duration; }
    const std::optional<std::string>& loadError() const { return m_loadError; }
    // The timeline time from which the edited recording shows no picture of the screen, because
    // its video ends early (cut short); none while every time shown has one, or until the file's
    // pictures were counted. Follows the pieces.
    std::optional<double> screenPicturesEndTime();
    const std::set<EditorProjectLoadWarning>& mediaLoadWarnings() const { return m_mediaLoadWarnings; }
    const std::filesystem::path& screenSourceURL() const { return m_screenSourceURL; }
    const std::optional<std::filesystem::path>& cameraSourceURL() const { return m_cameraSourceURL; }

    const CursorSmoother& cursorSmoother() const { return m_cursorSmoother; }
    bool hasCursorMovement() const { return m_hasCursorMovement; }
    const std::vector<CursorEvent>& clickEvents() const { return m_clickEvents; }
    const std::vector<double>& clickTimestamps() const { return m_clickTimestamps; }
    const std::vector<KeyboardEvent>& keyboardEvents() const { return m_keyboardEvents; }
    const std::vector<KeyboardEvent>& sortedKeyboardEvents() const { return m_sortedKeyboardEvents; }
    const std::vector<double>& keyTimestamps() const { return m_keyTimestamps; }

    // Audio tracks, as the analyses of their files found them, keyed by track id: waveform peaks
    // (400 a file), the primary waveform of the recording's own sound, file durations, voice-activity
    // envelopes and the reasons a track can't be played.
    const std::vector<float>& waveformPeaks() const;
    const std::unordered_map<Uuid, std::vector<float>>& audioWaveformPeaks() const;
    const std::unordered_map<Uuid, double>& audioAssetDurations() const;
    const std::unordered_map<Uuid, std::string>& audioTrackErrors() const;
    const std::unordered_map<Uuid, AudioActivityEnvelope>& voiceActivity() const;
    // Brings the audio-track players in line with the project's tracks and places them at the
    // playhead. The model does this itself whenever the tracks or their files change; views that
    // change tracks may call it too.
    void syncAudioTrackPlayers();

    // The player of a video overlay, made the first time it is asked for; null for an overlay that
    // is not a video.
    std::shared_ptr<OverlayVideoPlayer> overlayPlayer(const MediaOverlay& overlay);

    // For render workers, on any thread (see EditorRenderState).
    std::shared_ptr<EditorRenderState> renderState() const { return m_renderState; }

    // How long the sound output takes from mixing to hearing; 0 without one.
    double soundLatencySeconds() const { return m_environment.soundOutput ? m_environment.soundOutput->latencySeconds() : 0.0; }

    // The live sound players; null without a sound output.
    LiveClickSoundPlayer* clickSoundPlayer() const { return m_clickSoundPlayer.get(); }
    LiveKeySoundPlayer* keySoundPlayer() const { return m_keySoundPlayer.get(); }
    EditorPlaybackFollower* follower() const { return m_follower.get(); }

    std::uint64_t compositionRebuildGeneration() const { return m_compositionRebuildGeneration; }

signals:
    void isPlayingChanged(bool playing);
    void playbackSpeedChanged(pal::PlaybackSpeed speed);
    void durationChanged(double duration);
    void loadErrorChanged();
    // How far the screen recording's pictures go became known.
    void screenPicturesExtentChanged();
    void mediaLoadWarningsChanged();
    // A rebuild put new compositions into the players.
    void compositionSwapped();
    // The camera player was dropped (its media proved unusable).
    void cameraPlayerChanged();
    void waveformPeaksChanged();
    void audioWaveformPeaksChanged();
    void audioAssetDurationsChanged();
    void audioTrackErrorsChanged();
    void voiceActivityChanged();

private:
    struct RebuildTask {
        std::uint64_t generation = 0;
        std::stop_source stop;
    };
    using Tolerance = double;

    // Transport steps.
    void startPlayback();
    // The current speed's rate on the screen, camera and audio-track players.
    void applyRate();
    void syncCameraPlayer(Tolerance tolerance);
    void seekScreen(double time, Tolerance tolerance, CompositionPlayer::SeekCompletion completion = {});
    // Every player to the time; the completion (if any) runs once the screen player's seek is done.
    void seekPlayers(double time, Tolerance tolerance, std::function<void()> completion);
    void flushPendingScrub();
    void handlePlaybackTick(double time);
    void handlePlaybackEnd();
    void installEndObserver(const CompositionPlayer::Item& item);
    double timelineDuration() { return screenMapper().timelineDuration(); }

    float playerRate() const { return playbackSpeedPlayerRate(m_playbackSpeed); }
    void setPlaying(bool playing);

    // Composition rebuilds.
    void loadScreenDuration();
    void projectChanged();
    void scheduleCompositionRebuild();
    void rebuildComposition(std::uint64_t generation, std::stop_token stop);
    void buildCameraThenSwap(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem);
    void swapItems(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem,
                   CompositionPlayer::Item cameraItem);
    void seekCameraAfterSwap(std::uint64_t generation, std::stop_token stop, double time, bool wasPlaying);
    void finishSwap(std::uint64_t generation, std::stop_token stop, double time, bool wasPlaying);
    // While playing, the new compositions take over at the playhead without stopping.
    void swapWhilePlaying(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem,
                          CompositionPlayer::Item cameraItem);
    void swappedWhilePlaying(std::uint64_t generation, std::stop_token stop, CompositionPlayer::Item screenItem);
    void dropCameraPlayer();
    void screenBuildFailed(const TimelineCompositionError& error, std::uint64_t generation);
    bool isSuperseded(std::uint64_t generation) const { return generation != m_compositionRebuildGeneration; }
    void setLoadError(std::optional<std::string> error);

    // Runs the task on the main thread's event loop soon, unless the model is gone first.
    void post(std::function<void()> task);
    void postAfter(std::chrono::milliseconds delay, std::function<void()> task);
    // A callback that posts the task; for the model's own players.
    std::function<void()> later(std::function<void()> task);
    // A player's time report, handled in a later turn unless the user moved the playhead meanwhile
    // (the report then tells where it was).
    std::function<void(double)> reportedLater(std::function<void(double)> handle);
    void preloadKeySounds(KeySoundPack pack);
    void preloadClickSound(const RecordingProject& project);
    // The analyses' results changed: the properties that did are announced.
    void analysisResultsChanged();
    void publishProject();
    void publishPlayers();
    void publishOverlayPlayers();
    // The video overlays brought to the time (players of deleted overlays let go).
    void syncOverlays(double time, Tolerance tolerance);

    ProjectDocument& m_document;
    EditorViewModelEnvironment m_environment;
    std::shared_ptr<CompositionPlayer> m_player;
    EditorPlaybackClock m_playbackClock;
    std::shared_ptr<CompositionPlayer> m_cameraPlayer;
    std::shared_ptr<EditorRenderState> m_renderState = std::make_shared<EditorRenderState>();
    std::unique_ptr<EditorPlaybackFollower> m_follower;
    std::unique_ptr<LiveClickSoundPlayer> m_clickSoundPlayer;
    std::unique_ptr<LiveKeySoundPlayer> m_keySoundPlayer;

    bool m_isPlaying = false;
    PlaybackSpeed m_playbackSpeed = PlaybackSpeed::x1;
    double m_duration = 0;
    std::optional<std::string> m_loadError;
    std::optional<ReadableVideoExtent> m_screenPicturesExtent;
    std::set<EditorProjectLoadWarning> m_mediaLoadWarnings;
    CursorSmoother m_cursorSmoother;
    bool m_hasCursorMovement = false;
    std::vector<double> m_clickTimestamps;
    std::vector<CursorEvent> m_clickEvents;
    std::vector<KeyboardEvent> m_keyboardEvents;
    std::vector<double> m_keyTimestamps;
    std::vector<KeyboardEvent> m_sortedKeyboardEvents;

    bool m_isScrubbing = false;
    std::optional<double> m_pendingScrubTime;
    std::unique_ptr<ScheduledTask> m_scrubFlushTask;
    std::uint64_t m_scrubPauseSerial = 0;
    // Counts the times the model moved the playhead itself (a seek, a scrub): a player's tick read
    // before the latest move reports where the playhead was, and is dropped.
    std::uint64_t m_playheadMoves = 0;
    bool m_shouldResumeAfterScrub = false;
    int m_previewUpdateFPS = previewUpdateRate;
    std::optional<CompositionPlayer::ObserverToken> m_timeObserverToken;
    std::optional<CompositionPlayer::ObserverToken> m_cameraTimeObserverToken;
    std::optional<CompositionPlayer::ObserverToken> m_endObserver;

    std::filesystem::path m_screenSourceURL;
    std::optional<std::filesystem::path> m_cameraSourceURL;

    // The rebuild trigger: the last signature seen, the quiet-time wait, and whether the first
    // value (the project at opening) has passed.
    std::optional<TimelineEditSignature> m_lastEditSignature;
    std::unique_ptr<ScheduledTask> m_rebuildDebounce;
    std::optional<KeySoundPack> m_lastPreloadedPack;
    std::optional<ClickSoundOption> m_lastPreloadedClick;
    // The tracks' files as the audio players were last brought in line with them.
    std::vector<std::pair<Uuid, std::string>> m_syncedTrackFiles;
    // The analyses' results as last announced.
    std::vector<float> m_announcedWaveform;
    std::unordered_map<Uuid, std::vector<float>> m_announcedPeaks;
    std::unordered_map<Uuid, double> m_announcedDurations;
    std::unordered_map<Uuid, std::string> m_announcedErrors;
    std::unordered_map<Uuid, AudioActivityEnvelope> m_announcedActivity;
    QMetaObject::Connection m_projectConnection;
    std::optional<RebuildTask> m_compositionRebuildTask;
    std::uint64_t m_compositionRebuildGeneration = 0;

    EditorMapperCaches m_mappers;
    struct PostedTask {
        std::unique_ptr<ScheduledTask> handle;
        bool running = false;
        bool done = false;
    };
    std::list<PostedTask> m_posted;
    bool m_isTornDown = false;
    bool m_isBeingDestroyed = false;
};

} // namespace pal
