#pragma once
// What the recorder's controls read of the recording coordinator and ask of it. The views hold this
// small interface instead of the coordinator itself, so they can be driven by a scripted stand-in in
// their tests and galleries. Operations that the coordinator runs as coroutines are launched and not
// awaited: their outcome shows in the state. Main thread only.

#include "recording/RecordingCompletionReport.h"
#include "recording/RecordingInputOptions.h"
#include "capture/sources/CaptureSource.h"
#include "recording/RecordingLifecycleState.h"

#include <QObject>

#include <filesystem>
#include <optional>
#include <set>

namespace pal {

class RecordingCoordinator;

struct RecordingStartRequest {
    CaptureSource source;
    int frameRate = 60;
    RecordingInputOptions inputs;
    std::filesystem::path recordingsDirectory;
    int countdownSeconds = 3;
    bool hidesDesktopIcons = false;
};

class RecordingSessionControl : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual const RecordingLifecycleState& state() const = 0;
    virtual bool isTerminating() const = 0;
    virtual std::optional<std::filesystem::path> packageURL() const = 0;
    virtual std::set<RecordingCompletionReport::Issue> activeInputWarnings() const = 0;

    virtual void startRecording(const RecordingStartRequest& request) = 0;
    virtual void stopRecording() = 0;
    virtual void discardRecording() = 0;
    virtual void retryRecovery() = 0;
    virtual void resetAfterCompletion() = 0;
    virtual void pauseRecording() = 0;
    virtual void resumeRecording() = 0;
    virtual void addRecordingFlag() = 0;

signals:
    void stateChanged();
    void activeInputWarningsChanged();
    void isTerminatingChanged();
};

// The application's coordinator behind that interface; its signals are forwarded.
class CoordinatorSessionControl final : public RecordingSessionControl {
    Q_OBJECT
public:
    explicit CoordinatorSessionControl(RecordingCoordinator& coordinator, QObject* parent = nullptr);

    const RecordingLifecycleState& state() const override;
    bool isTerminating() const override;
    std::optional<std::filesystem::path> packageURL() const override;
    std::set<RecordingCompletionReport::Issue> activeInputWarnings() const override;

    void startRecording(const RecordingStartRequest& request) override;
    void stopRecording() override;
    void discardRecording() override;
    void retryRecovery() override;
    void resetAfterCompletion() override;
    void pauseRecording() override;
    void resumeRecording() override;
    void addRecordingFlag() override;

private:
    RecordingCoordinator& m_coordinator;
};

} // namespace pal
