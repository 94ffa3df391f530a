#include "recording/RecordingFinalizationWorker.h"

#include "audio/AudioActivityEnvelope.h"
#include "project/EventJournal.h"
#include "project/ProjectStore.h"
#include "project/RecordingRecoveryManifest.h"
#include "recording/IdleStretchSegmentation.h"
#include "recording/PreparedRecordedEvents.h"
#include "recording/RecordedMediaRepair.h"
#include "recording/RecordingProjectAssembly.h"
#include "recording/RecordingMediaValidator.h"
#include "recording/RecordedMediaFiles.h"

#include <QCoroFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <chrono>

namespace pal {
namespace {

namespace fs = std::filesystem;
using Issue = RecordingCompletionReport::Issue;
using Outcome = RecordingFinalizing::Outcome;

std::unexpected<RecordingFinalizationError> failure(std::string detail)
{
    return std::unexpected(RecordingFinalizationError{RecordingFinalizationError::Kind::failed, std::move(detail)});
}

std::unexpected<RecordingFinalizationError> cancelled()
{
    return std::unexpected(RecordingFinalizationError{RecordingFinalizationError::Kind::cancelled, {}});
}

bool isDeviceCapture(const std::optional<CaptureSourceMetadata>& source)
{
    return source && source->type == CaptureSourceMetadata::Kind::iosDevice;
}

// Journals are only a crash's copy of the events; once project.json is saved they have served.
void removeEventJournals(const fs::path& package)
{
    for (const std::string_view name : {cursorEventsJournalFileName, keyboardEventsJournalFileName}) {
        std::error_code ec;
        fs::remove(package / name, ec);
    }
}

} // namespace

RecordingFinalizationWorker::RecordingFinalizationWorker()
    : m_thread(std::make_unique<QThreadPool>())
{
    m_thread->setMaxThreadCount(1);
    m_thread->setExpiryTimeout(-1);
}

RecordingFinalizationWorker::~RecordingFinalizationWorker()
{
    m_thread->waitForDone();
}

Outcome RecordingFinalizationWorker::finalizeNow(const RecordingFinalizationSnapshot& snapshot, std::stop_token cancellation)
{
    const fs::path& package = snapshot.packageURL;

    // 1. The screen movie is required. A recording cut short (a full disk) may end in a torn
    // fragment: every file goes back to its last complete one first.
    if (cancellation.stop_requested())
        return cancelled();
    cutTornRecordedMedia(package);
    const auto screen = RecordingMediaValidator::validateVideo(package / screenFileName);
    if (!screen)
        return failure(screen.error().description());

    // 2. Issues gathered so far.
    if (cancellation.stop_requested())
        return cancelled();
    RecordingCompletionReport report = snapshot.initialReport;
    if (snapshot.primaryVideoHadFinalizationError)
        report.issues.insert(Issue::recoveredMedia);
    if (snapshot.systemAudioHadFinalizationError)
        report.issues.insert(Issue::systemAudioUnavailable);

    // 3. The manifest is optional: one that doesn't read counts as none.
    const auto manifest = ProjectStore::readRecoveryManifest(package);

    // 4. Only a cabled device's movie carries sound of its own.
    bool embeddedScreenAudio = false;
    if (isDeviceCapture(snapshot.captureSource))
        embeddedScreenAudio = manifest ? manifest->embeddedScreenAudioEnabled : true;

    // 5. The project, from the movie checked in step 1.
    RecordingProject project = composeRecordedProject(*screen, std::string(screenFileName),
                                                      RecordingAssemblyInputs{
                                                          .frameRate = snapshot.frameRate,
                                                          .captureSource = snapshot.captureSource,
                                                          .embeddedScreenAudioEnabled = embeddedScreenAudio,
                                                          .createdAt = std::chrono::system_clock::now(),
                                                          .recoveryInfo = std::nullopt,
                                                      });

    // 6. The events, in order and encoded.
    if (cancellation.stop_requested())
        return cancelled();
    auto prepared = prepareRecordedEvents(snapshot.cursorEvents, snapshot.keyboardEvents);
    if (!prepared)
        return failure(prepared.error().description());

    // 7. Pointer events.
    if (cancellation.stop_requested())
        return cancelled();
    if (prepared->cursorEventsData) {
        if (auto written = writeCursorEventsText(package / cursorEventsFileName, *prepared->cursorEventsData); !written)
            return failure(written.error().description());
        project.media.cursorEvents = std::string(cursorEventsFileName);
        project.zoomEvents = std::move(prepared->zoomEvents);
    }

    // 8. Key presses.
    if (cancellation.stop_requested())
        return cancelled();
    if (prepared->keyboardEventsData) {
        if (auto written = writeKeyboardEventsText(package / keyboardEventsFileName, *prepared->keyboardEventsData);
            !written)
            return failure(written.error().description());
        project.media.keyboardEvents = std::string(keyboardEventsFileName);
        project.typingSuggestions = std::move(prepared->typingSuggestions);
    }

    // 9. System audio: missing although asked for is an issue, except for a device, whose sound is in its movie.
    if (cancellation.stop_requested())
        return cancelled();
    if (RecordingMediaValidator::isUsableOptionalMedia(package / systemAudioFileName, MediaType::audio))
        project.media.systemAudio = std::string(systemAudioFileName);
    else if (manifest && manifest->requestedSystemAudio && !isDeviceCapture(snapshot.captureSource))
        report.issues.insert(Issue::systemAudioUnavailable);

    // 10. Microphone.
    if (cancellation.stop_requested())
        return cancelled();
    if (RecordingMediaValidator::isUsableOptionalMedia(package / microphoneFileName, MediaType::audio))
        project.media.microphone = std::string(microphoneFileName);

    // 11. Captured audio tracks follow the clip pieces; the voice gets its enhancement on.
    std::vector<AudioTrack> tracks = AudioTrack::capturedTracks(project.media, project.captureSource, /*attached=*/true);
    for (AudioTrack& track : tracks) {
        if (track.kind == AudioTrackKind::microphone) {
            track.microphoneEnhancement = MicrophoneEnhancementSettings{.normalizationEnabled = true, .noiseReductionEnabled = true};
            break;
        }
    }
    project.audioTracks = std::move(tracks);
    project.recordingFlags = snapshot.recordingFlags;

    // 12. Camera, with pieces that go full screen while the speaker talks and the pointer rests.
    if (cancellation.stop_requested())
        return cancelled();
    if (RecordingMediaValidator::isUsableOptionalMedia(package / cameraFileName, MediaType::video)) {
        project.media.camera = std::string(cameraFileName);
        project.camera.enabled = true;
        project.camera.isDetached = false;
        if (project.media.microphone) {
            const auto envelope = AudioActivityEnvelope::analyze(package / microphoneFileName, cancellation);
            if (!envelope || cancellation.stop_requested())
                return cancelled();
            const CameraStyle baseStyle{
                .shape = project.camera.shape,
                .isFullScreen = false,
                .centerX = project.camera.centerX,
                .centerY = project.camera.centerY,
                .sizeFraction = project.camera.sizeFraction,
                .cornerRadius = project.camera.cornerRadius,
            };
            auto pieces = segmentIdleStretches(snapshot.cursorEvents, envelope->rms, envelope->noiseFloor,
                                               envelope->speechReference, baseStyle, project.trimRange.start,
                                               project.trimRange.end);
            if (!pieces.empty()) {
                project.cameraSegments = std::move(pieces);
                project.camera.isDetached = true;
            }
        }
    }

    // 13. Save; only a saved project lets the manifest go.
    if (cancellation.stop_requested())
        return cancelled();
    if (auto saved = ProjectStore::save(project, package); !saved)
        return failure(saved.error().description());
    ProjectStore::removeRecoveryManifest(package);
    removeEventJournals(package);
    return RecordingFinalizationResult{std::move(report)};
}

namespace {

// Kept out of the coroutine: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<Outcome> finalizeOn(QThreadPool* thread, RecordingFinalizationSnapshot snapshot, std::stop_token cancellation)
{
    return QtConcurrent::run(thread, [snapshot = std::move(snapshot), cancellation] {
        return RecordingFinalizationWorker::finalizeNow(snapshot, cancellation);
    });
}

} // namespace

QCoro::Task<Outcome> RecordingFinalizationWorker::finalize(RecordingFinalizationSnapshot snapshot, std::stop_token cancellation)
{
    auto running = finalizeOn(m_thread.get(), std::move(snapshot), cancellation);
    auto outcome = co_await running;
    co_return outcome;
}

} // namespace pal
