#include "recording/RecordingCoordinator.h"

#include "capture/engines/CursorTracker.h"
#include "platform/log/AppLog.h"

#include <QLocale>

namespace pal {

using State = RecordingLifecycleState;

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
