#include "recording/RecordingCoordinator.h"

#include "capture/engines/CursorTracker.h"
#include "platform/log/AppLog.h"
#include "platform/system/Paths.h"
#include "project/ProjectPackageService.h"
#include "project/ProjectStore.h"
#include "project/RecordingRecoveryManifest.h"
#include "project/EventJournal.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QLocale>
#include <QtConcurrent/QtConcurrentRun>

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

bool isPackageFolder(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_directory(status))
        return false;
    return ProjectPackageService::hasPackageExtension(path);
}

// Deletes a package folder this coordinator made; anything else at that path (a link, a file, a
// folder that is no package) is left alone, so a wrong path can never take a user's folder with it.
void deletePackageFolder(const std::filesystem::path& package)
{
    if (!isPackageFolder(package))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(package, ignored);
}

// Whether the volume holding the path has (almost) no room left: a write that failed there failed
// for that reason, and the user is told so rather than given a general failure.
bool isDiskFull(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path existing = path;
    while (!existing.empty() && !std::filesystem::exists(existing, error))
        existing = existing.parent_path();
    const auto free = availableDiskSpace(existing.empty() ? path : existing);
    return free && *free < RecordingCoordinator::diskFullBytes;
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

CaptureSourceMetadata captureSourceMetadata(const CaptureSource& source)
{
    CaptureSourceMetadata metadata;
    switch (source.kind()) {
    case CaptureSourceKind::display: metadata.type = CaptureSourceMetadata::Kind::display; break;
    case CaptureSourceKind::window: metadata.type = CaptureSourceMetadata::Kind::window; break;
    case CaptureSourceKind::area: metadata.type = CaptureSourceMetadata::Kind::area; break;
    case CaptureSourceKind::iosDevice: metadata.type = CaptureSourceMetadata::Kind::iosDevice; break;
    }
    if (const auto* device = std::get_if<IOSDevice>(&source.value))
        metadata.device = CaptureSourceMetadata::DeviceInfo{std::string(rawValue(device->deviceClass)), device->modelIdentifier,
                                                            device->marketingName, device->detectedColorName,
                                                            DeviceOrientationMode::portrait};
    return metadata;
}

RecordingCoordinator::RecordingCoordinator(std::filesystem::path recordingsDirectory, int countdownSeconds,
                                           MicrophoneFactory microphoneFactory, CameraFactory cameraFactory,
                                           DiskSpaceProvider diskSpaceProvider, std::uint64_t diskMonitorIntervalNanoseconds,
                                           std::int64_t lowDiskThreshold, RecordingServices services, QObject* parent)
    : QObject(parent)
    , m_recordingsDirectory(std::move(recordingsDirectory))
    , m_countdownSeconds(countdownSeconds)
    , m_microphoneFactory(std::move(microphoneFactory))
    , m_cameraFactory(std::move(cameraFactory))
    , m_diskSpaceProvider(std::move(diskSpaceProvider))
    , m_diskMonitorIntervalNanoseconds(diskMonitorIntervalNanoseconds)
    , m_lowDiskThreshold(lowDiskThreshold)
    , m_services(std::move(services))
{
}

RecordingCoordinator::~RecordingCoordinator()
{
    for (const auto& task : {m_countdownTask, m_elapsedTimerTask, m_diskMonitorTask})
        if (task)
            task->cancel();
}

std::string RecordingCoordinator::makePackageName(const QDateTime& localTime)
{
    // The C locale: Gregorian calendar and ASCII digits whatever the user's language, so names sort.
    return "Recording " + QLocale::c().toString(localTime, QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss")).toStdString();
}

void RecordingCoordinator::setState(RecordingLifecycleState state)
{
    m_state = std::move(state);
    emit stateChanged();
}

void RecordingCoordinator::setActiveInputWarnings(std::set<Issue> warnings)
{
    m_activeInputWarnings = std::move(warnings);
    emit activeInputWarningsChanged();
}

void RecordingCoordinator::setIsTerminating(bool terminating)
{
    m_isTerminating = terminating;
    emit isTerminatingChanged();
}

double RecordingCoordinator::elapsedTime() const
{
    if (!m_recordingOrigin || !m_timelineClock)
        return 0;
    return m_timelineClock->elapsed(*m_recordingOrigin);
}

bool RecordingCoordinator::canContinueStart(int countdown) const
{
    return countdown >= 1 ? m_state.is<State::Countdown>() : m_state.is<State::Preparing>();
}

bool RecordingCoordinator::isStarting() const
{
    return m_state.is<State::Preparing>() || m_state.is<State::Countdown>();
}

void RecordingCoordinator::resetAfterCompletion()
{
    if (m_state.is<State::Finished>() || m_state.is<State::Failed>())
        setState({State::Idle{}});
}

// --- Start ---------------------------------------------------------------------------------------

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
    auto sampler = m_services.pointerSampler ? m_services.pointerSampler() : nullptr;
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

// --- Running -------------------------------------------------------------------------------------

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

// --- Pause, resume and flags ---------------------------------------------------------------------

void RecordingCoordinator::pauseRecording()
{
    if (!m_state.is<State::Recording>())
        return;
    if (m_timelineClock)
        m_timelineClock->pause();
    if (m_primarySession)
        m_primarySession->pauseRecording();
    setState({State::Paused{elapsedTime()}});
}

void RecordingCoordinator::resumeRecording()
{
    if (!m_state.is<State::Paused>())
        return;
    if (m_timelineClock)
        m_timelineClock->resume();
    if (m_primarySession)
        m_primarySession->resumeRecording();
    setState({State::Recording{elapsedTime()}});
}

void RecordingCoordinator::addRecordingFlag()
{
    if (!m_state.is<State::Recording>() && !m_state.is<State::Paused>())
        return;
    m_pendingFlags.push_back(RecordingFlag{Uuid::random(), elapsedTime()});
}

// --- Stop ----------------------------------------------------------------------------------------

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

// --- Discard, quit and retry ---------------------------------------------------------------------

// One optional input at a discard: the running one is cancelled, then the closing of a lost one and
// a start still under way (already told to stop) are waited for.
template <class Input>
QCoro::Task<> RecordingCoordinator::dropInput(std::shared_ptr<Input>& running, std::shared_ptr<CancellableTask<void>>& lostInputClosing,
                                              std::shared_ptr<CancellableTask<bool>>& startup)
{
    if (const auto input = std::exchange(running, nullptr))
        co_await input->cancel();
    if (const auto closing = std::exchange(lostInputClosing, nullptr))
        co_await closing->result();
    if (const auto starting = std::exchange(startup, nullptr))
        co_await starting->result();
}

QCoro::Task<> RecordingCoordinator::discardRecording()
{
    for (const auto& task : {m_countdownTask, m_elapsedTimerTask, m_diskMonitorTask})
        if (task)
            task->cancel();
    for (const auto& task : {m_microphoneStartupTask, m_cameraStartupTask})
        if (task)
            task->cancel();
    setState({State::Stopping{}});
    m_sessionToken = Uuid::random();

    const auto finalization = std::exchange(m_finalizationTask, nullptr);
    m_finalizationOperationID.reset();
    if (finalization) {
        finalization->cancel();
        co_await finalization->result();
    }

    if (const auto session = std::exchange(m_primarySession, nullptr))
        co_await session->cancel();
    if (const auto cursor = std::exchange(m_cursorTracker, nullptr))
        cursor->stop();
    if (const auto keyboard = std::exchange(m_keyboardTracker, nullptr))
        keyboard->stop();

    co_await dropInput(m_microphoneCapture, m_microphoneStopTask, m_microphoneStartupTask);
    m_interruptedMicrophoneCapture.reset();
    co_await dropInput(m_cameraCapture, m_cameraStopTask, m_cameraStartupTask);
    m_interruptedCameraCapture.reset();

    // A stop that was closing its engines finishes the file it is on before the package goes.
    if (const auto closing = std::exchange(m_closingTask, nullptr))
        co_await closing->result();

    if (const auto package = std::exchange(m_packageURL, std::nullopt))
        co_await removePackage(*package);

    m_activeSource.reset();
    m_completionReport = {};
    setActiveInputWarnings({});
    setIsTerminating(false);
    setState({State::Idle{}});
}

QCoro::Task<bool> RecordingCoordinator::finishForTermination()
{
    setIsTerminating(true);
    if (m_state.is<State::Recording>() || m_state.is<State::Paused>()) {
        co_await stopRecording();
        co_return m_state.is<State::Finished>();
    }
    if (m_state.is<State::Countdown>() || m_state.is<State::Preparing>()) {
        co_await discardRecording();
        setIsTerminating(true);
        co_return true;
    }
    while (m_state.is<State::Stopping>() || m_state.is<State::Finalizing>())
        co_await sleepFor(*m_services.scheduler, this, terminationPollInterval, {});
    if (m_state.is<State::Failed>())
        co_return !m_packageURL.has_value();
    co_return true;
}

QCoro::Task<bool> RecordingCoordinator::retryRecovery()
{
    if (!m_packageURL)
        co_return false;
    const auto package = *m_packageURL;
    const bool recovered = co_await m_services.recovery->recoverPackage(package);
    // A discard meanwhile has deleted the package: nothing to publish.
    if (recovered && m_packageURL == package)
        setState({State::Finished{package, RecordingCompletionReport{{Issue::recoveredMedia}}}});
    co_return recovered;
}

} // namespace pal
