#include "recording/RecordingCoordinator.h"

#include "capture/engines/CursorTracker.h"
#include "platform/log/AppLog.h"
#include "platform/system/Paths.h"
#include "project/EventJournal.h"
#include "project/ProjectStore.h"
#include "project/RecordingRecoveryManifest.h"
#include "recording/CaptureSourceRecord.h"
#include "recording/RecordingPackageFolder.h"

#include <QCoreApplication>

#include <algorithm>
#include <system_error>

namespace pal {

using State = RecordingLifecycleState;

namespace {

// Runs `work` on the main thread from the event loop; a call from a capture thread returns at once.
template <class Work>
void onMainThread(Work work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

QCoro::Task<bool> startInput(std::shared_ptr<CaptureInputControl> input,
                             std::function<QCoro::Task<std::expected<void, CaptureInputError>>()> start,
                             LogCategory category, const char* failureFormat, std::stop_token stop)
{
    const auto started = co_await start();
    if (started) {
        if (!stop.stop_requested())
            co_return true;
        co_await input->cancel();
        co_return false;
    }
    AppLog::error(category, failureFormat, {started.error().description});
    co_await input->cancel();
    co_return false;
}

// What the user reads when a screen recording couldn't start: the source that went, or the cause
// the capture gave.
std::string screenStartFailureMessage(const CaptureSource& source, const PrimarySessionStartError& error)
{
    if (error.notAllowed)
        return RecordingCoordinator::screenRecordingNotAllowedMessage;
    if (error.explanation)
        return *error.explanation;
    if (error.sourceGone) {
        switch (source.kind()) {
        case CaptureSourceKind::window: return RecordingCoordinator::windowGoneMessage;
        case CaptureSourceKind::area: return RecordingCoordinator::areaGoneMessage;
        case CaptureSourceKind::display:
        case CaptureSourceKind::iosDevice: return RecordingCoordinator::displayGoneMessage;
        }
    }
    std::string message = RecordingCoordinator::screenCaptureFailedMessage;
    return error.description.empty() ? message + "." : message + ": " + error.description;
}

SystemAudioSelection systemAudioSelection(const RecordingInputOptions& inputs)
{
    if (!inputs.systemAudio)
        return SystemAudioOff{};
    if (inputs.selectedAudioApplicationBundleIDs.empty())
        return SystemAudioAllApplications{};
    return SystemAudioSelectedApplications{inputs.selectedAudioApplicationBundleIDs};
}

} // namespace

QCoro::Task<> RecordingCoordinator::startRecording(CaptureSource source, int frameRate, RecordingInputOptions inputs,
                                                   std::optional<std::filesystem::path> recordingsDirectory,
                                                   std::optional<int> countdownSeconds, bool hidesDesktopIcons)
{
    if (!m_state.is<State::Idle>()) {
        AppLog::error(LogCategory::capture, "startRecording called while not idle: %{public}s", {m_state.description()});
        co_return;
    }
    setState({State::Preparing{}});
    m_completionReport = {};
    setActiveInputWarnings({});
    setIsTerminating(false);
    m_sessionToken = Uuid::random();
    const Uuid token = m_sessionToken;
    m_activeSource = source;
    m_activeFrameRate = frameRate;
    m_timelineClock = std::make_shared<CaptureTimelineClock>(m_services.hostTime);
    m_recordingOrigin.reset();
    m_pendingFlags.clear();
    m_diskFilled = false;
    // The package of an earlier recording is no concern of this one: a start that fails before its
    // own package exists must leave nothing for Show in File Manager or Try Recovery to act on.
    m_packageURL.reset();

    const auto folder = recordingsDirectory.value_or(m_recordingsDirectory);
    const int countdown = std::max(0, countdownSeconds.value_or(m_countdownSeconds));

    const QDateTime now = m_services.wallClock();
    std::error_code folderError;
    std::filesystem::create_directories(folder, folderError);
    std::expected<std::filesystem::path, ProjectStore::StoreError> created =
        std::unexpected(ProjectStore::StoreError{ProjectStore::StoreError::Kind::directoryCreationFailed, folderError.message()});
    if (!folderError)
        created = ProjectStore::createPackage(makePackageName(now), folder);
    if (!created) {
        AppLog::error(LogCategory::capture, "Failed to create project directory: %{public}s", {created.error().description()});
        setState({State::Failed{isDiskFull(folder) ? diskFullAtStartMessage : folderCreationFailedMessage}});
        co_return;
    }
    const auto package = standardizedPath(*created);
    m_packageURL = package;

    RecordingRecoveryManifest manifest;
    manifest.createdAt = Timestamp(std::chrono::seconds(now.toSecsSinceEpoch()));
    manifest.frameRate = frameRate;
    manifest.captureSource = captureSourceMetadata(source);
    manifest.requestedSystemAudio = inputs.systemAudio;
    manifest.requestedMicrophone = inputs.microphone;
    manifest.requestedCamera = inputs.cameraDeviceID.has_value();
    manifest.embeddedScreenAudioEnabled = source.kind() == CaptureSourceKind::iosDevice && inputs.systemAudio;
    if (const auto written = ProjectStore::writeRecoveryManifest(manifest, package); !written) {
        AppLog::error(LogCategory::project, "Failed to write recovery manifest: %{public}s", {written.error().description()});
        const bool full = isDiskFull(package);
        deletePackageFolder(package);
        m_packageURL.reset();
        setState({State::Failed{full ? diskFullAtStartMessage : manifestFailedMessage}});
        co_return;
    }

    co_await m_services.recovery->registerActivePackage(package);
    // A discard may have come meanwhile: it has deleted the package and owns the state now.
    if (token != m_sessionToken)
        co_return;

    if (const auto free = m_diskSpaceProvider(package); free && *free < minimumFreeSpaceToStart) {
        AppLog::error(LogCategory::capture, "Insufficient disk space to start recording: %lld bytes available", {*free});
        co_await removePackage(package);
        if (token != m_sessionToken)
            co_return;
        m_packageURL.reset();
        setState({State::Failed{notEnoughDiskSpaceMessage}});
        co_return;
    }

    const QPointer<RecordingCoordinator> self(this);
    if (inputs.microphone) {
        if (auto microphone = m_microphoneFactory ? m_microphoneFactory() : nullptr) {
            microphone->setTimelineClock(m_timelineClock);
            microphone->setOnRuntimeError([self, weak = std::weak_ptr(microphone), token](CaptureInputError error) {
                onMainThread([self, weak, token, error] {
                    if (self)
                        self->handleMicrophoneRuntimeError(error, weak, token);
                });
            });
            m_microphoneCapture = microphone;
            m_microphoneStartupTask = CancellableTask<bool>::start(
                [microphone, deviceID = inputs.microphoneDeviceID, url = package / microphoneFileName](std::stop_token stop) {
                    return startInput(
                        microphone, [microphone, deviceID, url] { return microphone->start(deviceID, url); }, LogCategory::audio,
                        "Microphone capture failed to start, continuing without it: %{public}s", stop);
                });
        }
    }
    if (inputs.cameraDeviceID) {
        if (auto camera = m_cameraFactory ? m_cameraFactory() : nullptr) {
            camera->setTimelineClock(m_timelineClock);
            camera->setOnRuntimeError([self, weak = std::weak_ptr(camera), token](CaptureInputError error) {
                onMainThread([self, weak, token, error] {
                    if (self)
                        self->handleCameraRuntimeError(error, weak, token);
                });
            });
            m_cameraCapture = camera;
            m_cameraStartupTask = CancellableTask<bool>::start(
                [camera, deviceID = *inputs.cameraDeviceID, url = package / cameraFileName](std::stop_token stop) {
                    return startInput(
                        camera, [camera, deviceID, url] { return camera->start(deviceID, url); }, LogCategory::camera,
                        "Camera capture failed to start, continuing without it: %{public}s", stop);
                });
        }
    }

    co_await runCountdown(countdown);
    if (!canContinueStart(countdown))
        co_return;

    const auto microphoneStartup = m_microphoneStartupTask;
    const auto cameraStartup = m_cameraStartupTask;
    bool microphoneStarted = false;
    if (microphoneStartup)
        microphoneStarted = co_await microphoneStartup->result();
    bool cameraStarted = false;
    if (cameraStartup)
        cameraStarted = co_await cameraStartup->result();
    if (token != m_sessionToken)
        co_return;
    m_microphoneStartupTask.reset();
    m_cameraStartupTask.reset();
    if (!microphoneStarted)
        m_microphoneCapture.reset();
    if (!cameraStarted)
        m_cameraCapture.reset();
    if (!canContinueStart(countdown))
        co_return;

    if (const auto* device = std::get_if<IOSDevice>(&source.value))
        co_await startDeviceCapture(*device, m_microphoneCapture, m_cameraCapture, package, token);
    else
        co_await startScreenCapture(std::move(source), frameRate, std::move(inputs), hidesDesktopIcons, m_microphoneCapture,
                                    m_cameraCapture, package, token);
}

QCoro::Task<> RecordingCoordinator::runCountdown(int seconds)
{
    if (seconds < 1)
        co_return;
    setState({State::Countdown{seconds}});
    m_countdownTask = CancellableTask<void>::start(
        [self = QPointer<RecordingCoordinator>(this), seconds](std::stop_token stop) { return countDown(self, seconds, stop); });
    const auto countdown = m_countdownTask;
    co_await countdown->result();
}

QCoro::Task<> RecordingCoordinator::countDown(QPointer<RecordingCoordinator> self, int seconds, std::stop_token stop)
{
    for (int remaining = seconds; remaining >= 2; --remaining) {
        if (stop.stop_requested() || !self)
            co_return;
        const bool slept = co_await sleepFor(*self->m_services.scheduler, self, std::chrono::seconds(1), stop);
        if (!slept || !self)
            co_return;
        self->setState({State::Countdown{remaining - 1}});
    }
    if (stop.stop_requested() || !self)
        co_return;
    co_await sleepFor(*self->m_services.scheduler, self, std::chrono::seconds(1), stop);
}

QCoro::Task<> RecordingCoordinator::startScreenCapture(CaptureSource source, int frameRate, RecordingInputOptions inputs,
                                                       bool hidesDesktopIcons, std::shared_ptr<MicrophoneCapturing> microphone,
                                                       std::shared_ptr<CameraCapturing> camera, std::filesystem::path package,
                                                       Uuid token)
{
    const auto clock = m_timelineClock;
    if (!clock) {
        co_await abortStart(package, microphone, camera, clockFailedMessage, token);
        co_return;
    }
    const CaptureConfiguration configuration{source, frameRate, systemAudioSelection(inputs), hidesDesktopIcons};
    std::shared_ptr<StartablePrimaryVideoSession> session =
        m_services.screenSession(configuration, package / screenMovieFileName, clock);
    installUnexpectedStopHandler(*session, token);

    const auto area = m_services.pointerArea ? m_services.pointerArea(source) : std::nullopt;
    auto sampler = m_services.pointerSampler ? m_services.pointerSampler(source) : nullptr;
    if (!area || !sampler)
        AppLog::error(LogCategory::cursor, "Pointer tracking unavailable for this recording; recording without pointer events");
    const auto cursor = std::make_shared<CursorTracker>(area.value_or(SourceRect{}), pointerSampleInterval, clock,
                                                        std::move(sampler));
    const auto keyboard = inputs.keyboardEvents ? std::make_shared<KeyboardEventTracker>(clock, m_services.keyMonitor) : nullptr;
    // The trackers keep their events in the package as they go, so that a crash leaves them to recovery.
    cursor->journalTo(package / cursorEventsJournalFileName);
    if (keyboard) {
        keyboard->journalTo(package / keyboardEventsJournalFileName);
        if (m_ownShortcuts)
            keyboard->leaveOut(m_ownShortcuts());
    }
    installFirstFrameHandler(*session, cursor, keyboard, microphone, camera, token);
    cursor->start();
    if (keyboard)
        keyboard->start();
    m_primarySession = session;

    const auto started = co_await session->start();
    if (started && token == m_sessionToken && isStarting()) {
        m_cursorTracker = cursor;
        m_keyboardTracker = keyboard;
        beginRecording(session);
        co_return;
    }
    cursor->stop();
    if (keyboard)
        keyboard->stop();
    const bool failed = co_await closeUnusedPrimarySession(session, bool(started), token);
    if (!failed)
        co_return;
    AppLog::error(LogCategory::capture, "Failed to start screen capture: %{public}s", {started.error().description});
    // Named before the wait: GCC 12 destroys the temporaries of a co_await expression twice.
    auto aborting = abortStart(package, microphone, camera, screenStartFailureMessage(source, started.error()), token);
    co_await aborting;
}

QCoro::Task<> RecordingCoordinator::startDeviceCapture(IOSDevice device, std::shared_ptr<MicrophoneCapturing> microphone,
                                                       std::shared_ptr<CameraCapturing> camera, std::filesystem::path package,
                                                       Uuid token)
{
    std::shared_ptr<StartablePrimaryVideoSession> session = m_services.deviceSession(device, package / screenMovieFileName);
    installUnexpectedStopHandler(*session, token);
    installFirstFrameHandler(*session, nullptr, nullptr, microphone, camera, token);
    m_primarySession = session;

    const auto started = co_await session->start();
    if (started && token == m_sessionToken && isStarting()) {
        beginRecording(session);
        co_return;
    }
    const bool failed = co_await closeUnusedPrimarySession(session, bool(started), token);
    if (!failed)
        co_return;
    AppLog::error(LogCategory::iosDevice, "Failed to start iOS device capture: %{public}s", {started.error().description});
    co_await abortStart(package, microphone, camera,
                        started.error().screenMirroringUnavailable ? deviceScreenUnavailableMessage : deviceCaptureFailedMessage,
                        token);
}

// A primary session whose start was not taken up is closed. True when its start failed and this
// start still owns the recording (the caller reports it); false when a discard or a quit overtook
// the start, whether or not it succeeded: the rest is theirs.
QCoro::Task<bool> RecordingCoordinator::closeUnusedPrimarySession(std::shared_ptr<StartablePrimaryVideoSession> session,
                                                                  bool started, Uuid token)
{
    if (started) {
        co_await session->cancel();
        if (m_primarySession == session)
            m_primarySession.reset();
        co_return false;
    }
    if (token != m_sessionToken)
        co_return false;
    co_await session->cancel();
    if (token != m_sessionToken)
        co_return false;
    m_primarySession.reset();
    co_return true;
}

QCoro::Task<> RecordingCoordinator::abortStart(std::filesystem::path package, std::shared_ptr<MicrophoneCapturing> microphone,
                                               std::shared_ptr<CameraCapturing> camera, std::string message, Uuid token)
{
    if (microphone) {
        co_await microphone->cancel();
        if (token != m_sessionToken)
            co_return;
        m_microphoneCapture.reset();
    }
    if (camera) {
        co_await camera->cancel();
        if (token != m_sessionToken)
            co_return;
        m_cameraCapture.reset();
    }
    co_await removePackage(package);
    if (token != m_sessionToken)
        co_return;
    m_packageURL.reset();
    setState({State::Failed{std::move(message)}});
}

QCoro::Task<> RecordingCoordinator::removePackage(std::filesystem::path package)
{
    // Deleted before the recovery scan may see it again, so no scan can start rebuilding it.
    deletePackageFolder(package);
    co_await m_services.recovery->unregisterActivePackage(package);
}

void RecordingCoordinator::installUnexpectedStopHandler(StartablePrimaryVideoSession& session, Uuid token)
{
    session.setOnUnexpectedStop([self = QPointer<RecordingCoordinator>(this), token](const PrimaryVideoError& error) {
        onMainThread([self, token, error] {
            if (self)
                self->handlePrimaryUnexpectedStop(error, token);
        });
    });
}

void RecordingCoordinator::installFirstFrameHandler(StartablePrimaryVideoSession& session,
                                                    const std::shared_ptr<CursorTracker>& cursor,
                                                    const std::shared_ptr<KeyboardEventTracker>& keyboard,
                                                    const std::shared_ptr<MicrophoneCapturing>& microphone,
                                                    const std::shared_ptr<CameraCapturing>& camera, Uuid token)
{
    // Runs on the session's thread: the trackers and writers take the origin on their own threads, and
    // hold back what they captured before it; the coordinator learns it on the main thread afterwards.
    session.setOnFirstFrame([cursor = std::weak_ptr(cursor), keyboard, microphone = std::weak_ptr(microphone),
                             camera = std::weak_ptr(camera), self = QPointer<RecordingCoordinator>(this), token](HostTime origin) {
        if (const auto tracker = cursor.lock())
            tracker->setOrigin(origin.seconds());
        if (keyboard)
            keyboard->setOrigin(origin.seconds());
        if (const auto input = microphone.lock())
            input->setOrigin(origin);
        if (const auto input = camera.lock())
            input->setOrigin(origin);
        onMainThread([self, origin, token] {
            if (self && token == self->m_sessionToken)
                self->m_recordingOrigin = origin;
        });
    });
}

} // namespace pal
