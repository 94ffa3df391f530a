#pragma once
// Runs one recording at a time, from the press of the record button to the saved project: the
// package and its recovery manifest, the free-space check, the countdown while the microphone and
// camera start, the primary video session with the pointer and key trackers, pause and flags, lost
// inputs and low disk space, then the stop that closes every engine in a fixed order and hands the
// package to finalization, or the discard that throws it all away.
//
// Everything here lives on the main thread. Operations wait in coroutines; while one waits, others may
// run, so each one checks after its waits whether it still owns the recording: a start and the input
// callbacks compare the session token, a stop its token and the finalization's operation identifier.
// Engines report on their own threads; the coordinator moves each report to the main thread itself.

#include "recording/RecordingCompletionReport.h"
#include "recording/RecordingInputOptions.h"
#include "capture/engines/CaptureInputs.h"
#include "capture/engines/CaptureTimelineClock.h"
#include "capture/engines/KeyboardEventTracker.h"
#include "capture/sources/CaptureSource.h"
#include "platform/log/AppLog.h"
#include "platform/input/PointerSampler.h"
#include "project/KeyboardEvent.h"
#include "project/Scheduler.h"
#include "project/Uuid.h"
#include "recording/CancellableTask.h"
#include "recording/RecordingFinalizing.h"
#include "recording/RecordingLifecycleState.h"
#include "recording/RecordingRecovering.h"
#include "recording/StartablePrimaryVideoSession.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace pal {

class CursorTracker;
struct IOSDevice;

// What the coordinator builds on besides the values of its construction. The application passes the
// real engines (defaultRecordingServices); tests pass synthetic ones and a clock they move by hand.
struct RecordingServices {
    using ScreenSessionFactory = std::function<std::unique_ptr<StartablePrimaryVideoSession>(
        const CaptureConfiguration&, const std::filesystem::path& movie, std::shared_ptr<CaptureTimelineClock>)>;
    using DeviceSessionFactory =
        std::function<std::unique_ptr<StartablePrimaryVideoSession>(const IOSDevice&, const std::filesystem::path& movie)>;
    // The pointer's sampler for one recording of the source; none when the pointer can't be read (the
    // recording goes on).
    using PointerSamplerFactory = std::function<std::unique_ptr<PointerSampler>(const CaptureSource&)>;
    // The recorded rectangle in the global display space, in which the pointer is sampled.
    using PointerAreaResolver = std::function<std::optional<SourceRect>(const CaptureSource&)>;

    std::shared_ptr<RecordingFinalizing> finalization;
    std::shared_ptr<RecordingRecovering> recovery;
    ScreenSessionFactory screenSession;
    DeviceSessionFactory deviceSession;
    PointerSamplerFactory pointerSampler;
    PointerAreaResolver pointerArea;
    KeyboardEventTracker::MonitorFactory keyMonitor; // empty: the X display's key monitor
    // The countdown, the elapsed-time timer and the disk monitor wait on it.
    Scheduler* scheduler = &mainThreadScheduler();
    // "Now" of every recording clock the coordinator makes.
    HostTimeSource hostTime = monotonicNow;
    // Local date and time: the package's name and the manifest's creation date.
    std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTime(); };
};

class RecordingCoordinator final : public QObject {
    Q_OBJECT

public:
    using Issue = RecordingCompletionReport::Issue;
    using MicrophoneFactory = std::function<std::shared_ptr<MicrophoneCapturing>()>;
    using CameraFactory = std::function<std::shared_ptr<CameraCapturing>()>;
    // Free bytes of the volume holding a path; none when they can't be told.
    using DiskSpaceProvider = std::function<std::optional<std::int64_t>(const std::filesystem::path&)>;

    // A start needs 500 MiB free; a running recording stops below 250 MiB, checked every 2 s.
    static constexpr std::int64_t minimumFreeSpaceToStart = 524'288'000;
    static constexpr std::int64_t defaultLowDiskThreshold = 262'144'000;
    static constexpr std::uint64_t defaultDiskMonitorIntervalNanoseconds = 2'000'000'000;
    static constexpr int defaultCountdownSeconds = 3;
    static constexpr std::chrono::milliseconds elapsedTimeInterval{200};
    static constexpr std::chrono::milliseconds terminationPollInterval{50};
    static constexpr double pointerSampleInterval = 1.0 / 60.0;

    static constexpr const char* screenMovieFileName = "screen.mov";
    static constexpr const char* microphoneFileName = "microphone.m4a";
    static constexpr const char* cameraFileName = "camera.mov";

    static constexpr const char* folderCreationFailedMessage = "Couldn't create a folder for the recording.";
    static constexpr const char* manifestFailedMessage = "Couldn't prepare recording recovery data.";
    static constexpr const char* notEnoughDiskSpaceMessage = "Not enough free disk space to start recording.";
    static constexpr const char* clockFailedMessage = "Couldn't initialize the recording clock.";
    static constexpr const char* screenCaptureFailedMessage = "Couldn't start recording";
    static constexpr const char* screenRecordingNotAllowedMessage = "Screen recording was not allowed.";
    static constexpr const char* windowGoneMessage = "The window to record was closed. Choose another source.";
    static constexpr const char* displayGoneMessage = "The display to record is no longer connected. Choose another source.";
    static constexpr const char* areaGoneMessage = "The area to record no longer lies on a connected display. Choose it again.";
    static constexpr const char* deviceScreenUnavailableMessage =
        "Couldn't access this device's screen. Make sure the device is unlocked and this computer is trusted, then reconnect the cable.";
    static constexpr const char* deviceCaptureFailedMessage =
        "Couldn't start recording. Make sure the device is unlocked and this computer is trusted.";
    static constexpr const char* inconsistentStateMessage = "Recording state was inconsistent.";
    static constexpr const char* finalizationFailedMessage =
        "The recording couldn't be finalized. Its files were preserved for recovery.";
    static constexpr const char* diskFullAtStartMessage = "The disk is full. Free some space, then record again.";
    static constexpr const char* diskFullMessage =
        "The disk is full. What was recorded until then is kept; free some space, then choose Try Recovery.";

    RecordingCoordinator(std::filesystem::path recordingsDirectory, int countdownSeconds, MicrophoneFactory microphoneFactory,
                         CameraFactory cameraFactory, DiskSpaceProvider diskSpaceProvider,
                         std::uint64_t diskMonitorIntervalNanoseconds, std::int64_t lowDiskThreshold,
                         RecordingServices services, QObject* parent = nullptr);
    // Background work still waiting is dropped; destroy the coordinator once its operations have ended.
    ~RecordingCoordinator() override;

    // "Recording 2025-03-07 at 14.05.09" for that local time: Gregorian calendar, ASCII digits.
    static std::string makePackageName(const QDateTime& localTime);

    const RecordingLifecycleState& state() const { return m_state; }
    const std::set<Issue>& activeInputWarnings() const { return m_activeInputWarnings; }
    bool isTerminating() const { return m_isTerminating; }
    // The package of the current or last recording: kept after finished and failed, cleared by a discard
    // and by the next start.
    const std::optional<std::filesystem::path>& packageURL() const { return m_packageURL; }
    const RecordingCompletionReport& completionReport() const { return m_completionReport; }
    const std::vector<RecordingFlag>& pendingFlags() const { return m_pendingFlags; }
    const std::shared_ptr<CaptureTimelineClock>& timelineClock() const { return m_timelineClock; }
    // Seconds recorded since the first frame, paused stretches left out; 0 before the first frame.
    double elapsedTime() const;

    // The key combinations of the program's own recording shortcuts as they stand, read at each start:
    // the key tracker leaves their presses out.
    void setOwnShortcuts(std::function<std::vector<KeyCombination>()> shortcuts) { m_ownShortcuts = std::move(shortcuts); }

    // Accepted only while idle. Absent folder and countdown fall back to the coordinator's own; a
    // negative countdown counts as none.
    QCoro::Task<> startRecording(CaptureSource source, int frameRate, RecordingInputOptions inputs,
                                 std::optional<std::filesystem::path> recordingsDirectory = std::nullopt,
                                 std::optional<int> countdownSeconds = std::nullopt, bool hidesDesktopIcons = false);
    void pauseRecording();
    void resumeRecording();
    void addRecordingFlag();
    // Ends a running or paused recording and turns it into a project; returns once the outcome is applied.
    QCoro::Task<> stopRecording();
    // Throws the recording away from any state and returns once the coordinator is idle.
    QCoro::Task<> discardRecording();
    // The quit path: true when the application may quit now.
    QCoro::Task<bool> finishForTermination();
    // Rebuilds a kept package through recovery; true when it became a project.
    QCoro::Task<bool> retryRecovery();
    // finished or failed → idle; nothing in other states.
    void resetAfterCompletion();

signals:
    void stateChanged();
    void activeInputWarningsChanged();
    void isTerminatingChanged();

private:
    using FinalizationTask = CancellableTask<RecordingFinalizing::Outcome>;

    void setState(RecordingLifecycleState state);
    void setActiveInputWarnings(std::set<Issue> warnings);
    void setIsTerminating(bool terminating);

    bool canContinueStart(int countdown) const;
    bool isStarting() const;
    QCoro::Task<> runCountdown(int seconds);
    QCoro::Task<> startScreenCapture(CaptureSource source, int frameRate, RecordingInputOptions inputs,
                                     bool hidesDesktopIcons, std::shared_ptr<MicrophoneCapturing> microphone,
                                     std::shared_ptr<CameraCapturing> camera, std::filesystem::path package, Uuid token);
    QCoro::Task<> startDeviceCapture(IOSDevice device, std::shared_ptr<MicrophoneCapturing> microphone,
                                     std::shared_ptr<CameraCapturing> camera, std::filesystem::path package, Uuid token);
    QCoro::Task<bool> closeUnusedPrimarySession(std::shared_ptr<StartablePrimaryVideoSession> session, bool started, Uuid token);
    QCoro::Task<> abortStart(std::filesystem::path package, std::shared_ptr<MicrophoneCapturing> microphone,
                             std::shared_ptr<CameraCapturing> camera, std::string message, Uuid token);
    QCoro::Task<> removePackage(std::filesystem::path package);
    void installUnexpectedStopHandler(StartablePrimaryVideoSession& session, Uuid token);
    void installFirstFrameHandler(StartablePrimaryVideoSession& session, const std::shared_ptr<CursorTracker>& cursor,
                                  const std::shared_ptr<KeyboardEventTracker>& keyboard,
                                  const std::shared_ptr<MicrophoneCapturing>& microphone,
                                  const std::shared_ptr<CameraCapturing>& camera, Uuid token);
    void beginRecording(std::shared_ptr<StartablePrimaryVideoSession> session);
    void startDiskMonitor();

    void handlePrimaryUnexpectedStop(const PrimaryVideoError& error, Uuid token);
    void handleMicrophoneRuntimeError(const CaptureInputError& error, std::weak_ptr<MicrophoneCapturing> microphone, Uuid token);
    void handleCameraRuntimeError(const CaptureInputError& error, std::weak_ptr<CameraCapturing> camera, Uuid token);
    template <class Input>
    void dropLostInput(const CaptureInputError& error, const std::shared_ptr<Input>& input, Uuid token,
                       std::shared_ptr<Input>& running, std::shared_ptr<Input>& interrupted,
                       std::shared_ptr<CancellableTask<void>>& closing, Issue issue, LogCategory category, const char* logFormat);

    QCoro::Task<> resumeAndStop();
    QCoro::Task<> closeEngines(Uuid token, RecordingFinalizationSnapshot& snapshot, HostTime end);
    template <class Input>
    QCoro::Task<bool> closeInput(Uuid token, std::shared_ptr<CancellableTask<void>>& lostInputClosing,
                                 std::shared_ptr<Input>& running, HostTime end, Issue issue, LogCategory category,
                                 const char* failureFormat);
    QCoro::Task<> cancelEngines();
    template <class Input>
    QCoro::Task<> dropInput(std::shared_ptr<Input>& running, std::shared_ptr<CancellableTask<void>>& lostInputClosing,
                            std::shared_ptr<CancellableTask<bool>>& startup);

    // Background work: each holds the coordinator weakly and ends once it is gone.
    static QCoro::Task<> countDown(QPointer<RecordingCoordinator> self, int seconds, std::stop_token stop);
    static QCoro::Task<> runElapsedTimer(QPointer<RecordingCoordinator> self, std::stop_token stop);
    static QCoro::Task<> runDiskMonitor(QPointer<RecordingCoordinator> self, std::stop_token stop);
    static QCoro::Task<> closeInterruptedInput(QPointer<RecordingCoordinator> self, std::weak_ptr<CaptureInputControl> input,
                                               LogCategory category);

    // Constant after construction.
    std::filesystem::path m_recordingsDirectory;
    int m_countdownSeconds;
    MicrophoneFactory m_microphoneFactory;
    CameraFactory m_cameraFactory;
    DiskSpaceProvider m_diskSpaceProvider;
    std::uint64_t m_diskMonitorIntervalNanoseconds;
    std::int64_t m_lowDiskThreshold;
    RecordingServices m_services;
    std::function<std::vector<KeyCombination>()> m_ownShortcuts;

    RecordingLifecycleState m_state;
    std::shared_ptr<StartablePrimaryVideoSession> m_primarySession;
    std::shared_ptr<CursorTracker> m_cursorTracker;
    std::shared_ptr<KeyboardEventTracker> m_keyboardTracker;
    std::shared_ptr<MicrophoneCapturing> m_microphoneCapture;
    std::shared_ptr<CameraCapturing> m_cameraCapture;
    std::shared_ptr<CancellableTask<bool>> m_microphoneStartupTask;
    std::shared_ptr<CancellableTask<bool>> m_cameraStartupTask;
    std::shared_ptr<CancellableTask<void>> m_elapsedTimerTask;
    std::shared_ptr<CancellableTask<void>> m_countdownTask;
    std::shared_ptr<CancellableTask<void>> m_diskMonitorTask;
    std::optional<HostTime> m_recordingStartInstant;
    std::shared_ptr<CaptureTimelineClock> m_timelineClock;
    std::optional<HostTime> m_recordingOrigin;
    std::vector<RecordingFlag> m_pendingFlags;
    std::optional<std::filesystem::path> m_packageURL;
    std::optional<CaptureSource> m_activeSource;
    int m_activeFrameRate = 60;
    RecordingCompletionReport m_completionReport;
    Uuid m_sessionToken = Uuid::random();
    std::shared_ptr<MicrophoneCapturing> m_interruptedMicrophoneCapture;
    std::shared_ptr<CameraCapturing> m_interruptedCameraCapture;
    std::shared_ptr<CancellableTask<void>> m_microphoneStopTask;
    std::shared_ptr<CancellableTask<void>> m_cameraStopTask;
    std::shared_ptr<FinalizationTask> m_finalizationTask;
    std::optional<Uuid> m_finalizationOperationID;
    // The stop's closing of the engines, while it runs: a discard waits for it before deleting the package.
    std::shared_ptr<CancellableTask<void>> m_closingTask;
    std::set<Issue> m_activeInputWarnings;
    bool m_isTerminating = false;
    bool m_diskFilled = false; // the recording's files ran out of room
};

} // namespace pal
