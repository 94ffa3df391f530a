#include "recording/RecordingCoordinator.h"

#include "platform/log/AppLog.h"

namespace pal {

using State = RecordingLifecycleState;

void RecordingCoordinator::beginRecording(std::shared_ptr<StartablePrimaryVideoSession> session)
{
    m_primarySession = std::move(session);
    m_recordingStartInstant = m_services.hostTime();
    setState({State::Recording{0}});
    const QPointer<RecordingCoordinator> self(this);
    m_elapsedTimerTask = CancellableTask<void>::start([self](std::stop_token stop) { return runElapsedTimer(self, stop); });
    startDiskMonitor();
}

QCoro::Task<> RecordingCoordinator::runElapsedTimer(QPointer<RecordingCoordinator> self, std::stop_token stop)
{
    for (;;) {
        if (stop.stop_requested() || !self)
            co_return;
        const bool slept = co_await sleepFor(*self->m_services.scheduler, self, elapsedTimeInterval, stop);
        if (!slept || !self)
            co_return;
        if (self->m_state.is<State::Recording>())
            self->setState({State::Recording{self->elapsedTime()}});
    }
}

void RecordingCoordinator::startDiskMonitor()
{
    if (m_diskMonitorTask)
        m_diskMonitorTask->cancel();
    m_diskMonitorTask = CancellableTask<void>::start(
        [self = QPointer<RecordingCoordinator>(this)](std::stop_token stop) { return runDiskMonitor(self, stop); });
}

QCoro::Task<> RecordingCoordinator::runDiskMonitor(QPointer<RecordingCoordinator> self, std::stop_token stop)
{
    for (;;) {
        if (stop.stop_requested() || !self)
            co_return;
        const auto interval = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::nanoseconds(std::int64_t(self->m_diskMonitorIntervalNanoseconds)));
        const bool slept = co_await sleepFor(*self->m_services.scheduler, self, interval, stop);
        if (!slept || !self)
            co_return;
        // A paused recording is not examined; a full disk is found at the first check after it resumes.
        if (!self->m_state.is<State::Recording>() || !self->m_packageURL)
            continue;
        const auto free = self->m_diskSpaceProvider(*self->m_packageURL);
        if (!free) {
            AppLog::info(LogCategory::capture, "Disk capacity unavailable during recording; continuing capture");
            continue;
        }
        if (*free < self->m_lowDiskThreshold) {
            self->m_completionReport.issues.insert(Issue::lowDisk);
            AppLog::error(LogCategory::capture,
                          "Free disk space fell below recording threshold (%lld bytes); finalizing current media", {*free});
            co_await self->stopRecording();
            co_return;
        }
    }
}

void RecordingCoordinator::handlePrimaryUnexpectedStop(const PrimaryVideoError& error, Uuid token)
{
    if (token != m_sessionToken || !m_state.is<State::Recording>())
        return;
    AppLog::error(LogCategory::capture, "Recording stopped unexpectedly: %{public}s", {error.description});
    // A full disk ends the recording as a low disk does, only sooner than the monitor would see it.
    if (error.diskFull)
        m_diskFilled = true;
    m_completionReport.issues.insert(error.diskFull ? Issue::lowDisk : Issue::sourceInterrupted);
    auto stopping = stopRecording(); // runs on by itself; the state tells its outcome
    Q_UNUSED(stopping);
}

void RecordingCoordinator::handleMicrophoneRuntimeError(const CaptureInputError& error,
                                                        std::weak_ptr<MicrophoneCapturing> microphone, Uuid token)
{
    dropLostInput(error, microphone.lock(), token, m_microphoneCapture, m_interruptedMicrophoneCapture, m_microphoneStopTask,
                  Issue::microphoneInterrupted, LogCategory::audio,
                  "Microphone disconnected; continuing primary recording: %{public}s");
}

void RecordingCoordinator::handleCameraRuntimeError(const CaptureInputError& error, std::weak_ptr<CameraCapturing> camera,
                                                    Uuid token)
{
    dropLostInput(error, camera.lock(), token, m_cameraCapture, m_interruptedCameraCapture, m_cameraStopTask,
                  Issue::cameraInterrupted, LogCategory::camera, "Camera disconnected; continuing primary recording: %{public}s");
}

// An input that broke while recording leaves the recording, which goes on; its file is closed at once
// and the interface warns about it. Reports of an earlier start, of an input already dropped and
// those that come while paused change nothing.
template <class Input>
void RecordingCoordinator::dropLostInput(const CaptureInputError& error, const std::shared_ptr<Input>& input, Uuid token,
                                         std::shared_ptr<Input>& running, std::shared_ptr<Input>& interrupted,
                                         std::shared_ptr<CancellableTask<void>>& closing, Issue issue, LogCategory category,
                                         const char* logFormat)
{
    if (token != m_sessionToken || !m_state.is<State::Recording>() || !input || input != running)
        return;
    AppLog::error(category, logFormat, {error.description});
    running.reset();
    interrupted = input;
    m_completionReport.issues.insert(issue);
    auto warnings = m_activeInputWarnings;
    warnings.insert(issue);
    setActiveInputWarnings(std::move(warnings));
    closing = CancellableTask<void>::start(
        [self = QPointer<RecordingCoordinator>(this), weak = std::weak_ptr<CaptureInputControl>(input), category](std::stop_token) {
            return closeInterruptedInput(self, weak, category);
        });
}

QCoro::Task<> RecordingCoordinator::closeInterruptedInput(QPointer<RecordingCoordinator> self,
                                                          std::weak_ptr<CaptureInputControl> weakInput, LogCategory category)
{
    const auto input = weakInput.lock();
    if (!input)
        co_return;
    const auto stopped = co_await input->stop();
    if (!stopped)
        AppLog::error(category,
                      category == LogCategory::audio ? "Failed to finalize interrupted microphone: %{public}s"
                                                     : "Failed to finalize interrupted camera: %{public}s",
                      {stopped.error().description});
    if (!self)
        co_return;
    if (category == LogCategory::audio && self->m_interruptedMicrophoneCapture == input)
        self->m_interruptedMicrophoneCapture.reset();
    if (category == LogCategory::camera && self->m_interruptedCameraCapture == input)
        self->m_interruptedCameraCapture.reset();
}

} // namespace pal
