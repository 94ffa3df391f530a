#include "recorder/RecordingSessionControl.h"

#include "recording/RecordingCoordinator.h"

namespace pal {

CoordinatorSessionControl::CoordinatorSessionControl(RecordingCoordinator& coordinator, QObject* parent)
    : RecordingSessionControl(parent), m_coordinator(coordinator)
{
    connect(&coordinator, &RecordingCoordinator::stateChanged, this, &RecordingSessionControl::stateChanged);
    connect(&coordinator, &RecordingCoordinator::activeInputWarningsChanged, this,
            &RecordingSessionControl::activeInputWarningsChanged);
    connect(&coordinator, &RecordingCoordinator::isTerminatingChanged, this, &RecordingSessionControl::isTerminatingChanged);
}

const RecordingLifecycleState& CoordinatorSessionControl::state() const { return m_coordinator.state(); }
bool CoordinatorSessionControl::isTerminating() const { return m_coordinator.isTerminating(); }
std::optional<std::filesystem::path> CoordinatorSessionControl::packageURL() const { return m_coordinator.packageURL(); }

std::set<RecordingCompletionReport::Issue> CoordinatorSessionControl::activeInputWarnings() const
{
    return m_coordinator.activeInputWarnings();
}

// The coordinator's coroutines start at once and run to their end on the main thread whether or not
// their task is kept; dropping it launches them without waiting.
void CoordinatorSessionControl::startRecording(const RecordingStartRequest& request)
{
    (void)m_coordinator.startRecording(request.source, request.frameRate, request.inputs, request.recordingsDirectory,
                                       request.countdownSeconds, request.hidesDesktopIcons);
}

void CoordinatorSessionControl::stopRecording() { (void)m_coordinator.stopRecording(); }
void CoordinatorSessionControl::discardRecording() { (void)m_coordinator.discardRecording(); }
void CoordinatorSessionControl::retryRecovery() { (void)m_coordinator.retryRecovery(); }
void CoordinatorSessionControl::resetAfterCompletion() { m_coordinator.resetAfterCompletion(); }
void CoordinatorSessionControl::pauseRecording() { m_coordinator.pauseRecording(); }
void CoordinatorSessionControl::resumeRecording() { m_coordinator.resumeRecording(); }
void CoordinatorSessionControl::addRecordingFlag() { m_coordinator.addRecordingFlag(); }

} // namespace pal
