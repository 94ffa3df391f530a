#include "recording/RecordingCoordinator.h"

#include "capture/engines/CursorTracker.h"
#include "platform/log/AppLog.h"
#include "recording/CaptureSourceRecord.h"
#include "recording/RecordingPackageFolder.h"

namespace pal {

using State = RecordingLifecycleState;

QCoro::Task<> RecordingCoordinator::resumeAndStop()
{
    if (m_timelineClock)
        m_timelineClock->resume();
    if (m_primarySession)
        m_primarySession->resumeRecording();
    setState({State::Recording{elapsedTime()}});
    co_await stopRecording();
}

QCoro::Task<> RecordingCoordinator::stopRecording()
{
    if (m_state.is<State::Paused>()) {
        co_await resumeAndStop();
        co_return;
    }
    if (!m_state.is<State::Recording>())
        co_return;
    if (m_elapsedTimerTask)
        m_elapsedTimerTask->cancel();
    if (m_diskMonitorTask) {
        m_diskMonitorTask->cancel();
        m_diskMonitorTask.reset();
    }
    setState({State::Stopping{}});
    const Uuid token = m_sessionToken;
    // The recording ends now for every track: what the engines capture while they close is left out
    // as in a pause, and each input is told this end, so the movie, the sound files, the camera and
    // the events all end together however long the ones closed first take.
    const HostTime end = m_timelineClock ? m_timelineClock->now() : monotonicNow();
    if (m_timelineClock)
        m_timelineClock->pause(end);

    if (!m_primarySession || !m_packageURL || !m_activeSource) {
        // Nothing can be finalized, but whatever still records is ended rather than left running.
        m_closingTask = CancellableTask<void>::start(
            [self = QPointer<RecordingCoordinator>(this)](std::stop_token) -> QCoro::Task<> { return self->cancelEngines(); });
        const auto closing = m_closingTask;
        co_await closing->result();
        if (token != m_sessionToken)
            co_return;
        m_closingTask.reset();
        setState({State::Failed{inconsistentStateMessage}});
        co_return;
    }
    const auto package = *m_packageURL;

    RecordingFinalizationSnapshot snapshot;
    snapshot.packageURL = package;
    snapshot.frameRate = m_activeFrameRate;
    snapshot.captureSource = captureSourceMetadata(*m_activeSource);

    m_closingTask = CancellableTask<void>::start(
        [self = QPointer<RecordingCoordinator>(this), token, closed = &snapshot, end](std::stop_token) {
            return self->closeEngines(token, *closed, end);
        });
    const auto closing = m_closingTask;
    co_await closing->result();
    // A discard that came while the engines closed has taken over: it cancelled what was left and
    // deletes the package, so this stop publishes nothing.
    if (token != m_sessionToken)
        co_return;
    m_closingTask.reset();

    setState({State::Finalizing{}});
    snapshot.recordingFlags = m_pendingFlags;
    snapshot.initialReport = m_completionReport;

    const Uuid operation = Uuid::random();
    m_finalizationOperationID = operation;
    m_finalizationTask = FinalizationTask::start(
        [finalization = m_services.finalization, snapshot](std::stop_token stop) { return finalization->finalize(snapshot, stop); });
    const auto finalizing = m_finalizationTask;
    const auto outcome = co_await finalizing->result();
    if (m_finalizationOperationID != operation)
        co_return;

    if (outcome) {
        if (!m_state.is<State::Finalizing>())
            co_return;
        m_finalizationTask.reset();
        m_finalizationOperationID.reset();
        m_completionReport = outcome->report;
        co_await m_services.recovery->unregisterActivePackage(package);
        if (token != m_sessionToken)
            co_return;
        m_activeSource.reset();
        std::optional<RecordingCompletionReport> report;
        if (!m_completionReport.issues.empty())
            report = m_completionReport;
        setState({State::Finished{package, report}});
        co_return;
    }

    m_finalizationTask.reset();
    m_finalizationOperationID.reset();
    if (outcome.error().kind == RecordingFinalizationError::Kind::cancelled)
        AppLog::error(LogCategory::project, "Recording finalization was cancelled before a project could be published");
    else
        AppLog::error(LogCategory::project, "Failed to finalize a valid project; preserving package: %{public}s",
                      {outcome.error().description()});
    m_activeSource.reset();
    co_await m_services.recovery->unregisterActivePackage(package);
    if (token != m_sessionToken)
        co_return;
    setState({State::Failed{m_diskFilled || isDiskFull(package) ? diskFullMessage : finalizationFailedMessage}});
}

// Closes every engine in a fixed order, filling the snapshot. Each engine is taken out of its field
// before the wait on it, so a discard that comes meanwhile never cancels the engine being finished;
// after each wait a changed token means the discard has cancelled the rest, and the closing ends.
QCoro::Task<> RecordingCoordinator::closeEngines(Uuid token, RecordingFinalizationSnapshot& snapshot, HostTime end)
{

    const auto session = std::exchange(m_primarySession, nullptr);
    const auto stopped = co_await session->stop();
    if (token != m_sessionToken)
        co_return;
    snapshot.primaryVideoHadFinalizationError = stopped.screenMovieError.has_value();
    snapshot.systemAudioHadFinalizationError = stopped.systemAudioError.has_value();
    for (const auto& error : {stopped.screenMovieError, stopped.systemAudioError})
        if (error && error->diskFull)
            m_diskFilled = true;
    if (stopped.droppedPictures > 0) {
        AppLog::error(LogCategory::capture, "Recording finished with %{public}d picture(s) dropped", {stopped.droppedPictures});
        m_completionReport.issues.insert(Issue::picturesDropped);
        m_completionReport.droppedPictures = stopped.droppedPictures;
    }

    if (const auto cursor = std::exchange(m_cursorTracker, nullptr))
        snapshot.cursorEvents = cursor->stop();
    if (const auto keyboard = std::exchange(m_keyboardTracker, nullptr))
        snapshot.keyboardEvents = keyboard->stop();
    AppLog::info(LogCategory::keyboard, "Keyboard capture stopped with %{public}ld event(s)",
                 {std::int64_t(snapshot.keyboardEvents.size())});

    const bool microphoneClosed = co_await closeInput(token, m_microphoneStopTask, m_microphoneCapture, end,
                                                      Issue::microphoneInterrupted, LogCategory::audio,
                                                      "Failed to finalize microphone recording: %{public}s");
    if (!microphoneClosed)
        co_return;
    m_interruptedMicrophoneCapture.reset();
    const bool cameraClosed = co_await closeInput(token, m_cameraStopTask, m_cameraCapture, end, Issue::cameraInterrupted,
                                                  LogCategory::camera, "Failed to finalize camera recording: %{public}s");
    if (!cameraClosed)
        co_return;
    m_interruptedCameraCapture.reset();
}

// One optional input at stop: the file of an input lost earlier is waited for, then the running
// input's file is finished. False when a discard took over meanwhile.
template <class Input>
QCoro::Task<bool> RecordingCoordinator::closeInput(Uuid token, std::shared_ptr<CancellableTask<void>>& lostInputClosing,
                                                   std::shared_ptr<Input>& running, HostTime end, Issue issue,
                                                   LogCategory category, const char* failureFormat)
{
    if (const auto closing = std::exchange(lostInputClosing, nullptr)) {
        co_await closing->result();
        if (token != m_sessionToken)
            co_return false;
    }
    if (const auto input = std::exchange(running, nullptr)) {
        const auto finished = co_await input->stop(end);
        if (token != m_sessionToken)
            co_return false;
        if (!finished) {
            m_completionReport.issues.insert(issue);
            AppLog::error(category, failureFormat, {finished.error().description});
        }
    }
    co_return true;
}

// What a stop does when it finds no session, package or source to finalize: every engine still
// there is cancelled, so nothing keeps recording behind a failed state.
QCoro::Task<> RecordingCoordinator::cancelEngines()
{
    if (const auto session = std::exchange(m_primarySession, nullptr))
        co_await session->cancel();
    if (const auto cursor = std::exchange(m_cursorTracker, nullptr))
        cursor->stop();
    if (const auto keyboard = std::exchange(m_keyboardTracker, nullptr))
        keyboard->stop();
    for (auto* input : {&m_microphoneCapture, &m_interruptedMicrophoneCapture})
        if (const auto microphone = std::exchange(*input, nullptr))
            co_await microphone->cancel();
    for (auto* input : {&m_cameraCapture, &m_interruptedCameraCapture})
        if (const auto camera = std::exchange(*input, nullptr))
            co_await camera->cancel();
}

} // namespace pal
