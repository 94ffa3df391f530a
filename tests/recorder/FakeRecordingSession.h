#pragma once
// A recording session driven by hand: the tests set its state and read back, in order, every
// operation the recorder's controls asked of it.

#include "recorder/RecordingSessionControl.h"

#include <string>
#include <vector>

namespace pal::test {

class FakeRecordingSession final : public RecordingSessionControl {
public:
    std::vector<std::string> calls;
    std::vector<RecordingStartRequest> starts;
    RecordingLifecycleState current;
    bool terminating = false;
    std::optional<std::filesystem::path> package;
    std::set<RecordingCompletionReport::Issue> warnings;

    void setState(RecordingLifecycleState state)
    {
        current = std::move(state);
        emit stateChanged();
    }
    void setWarnings(std::set<RecordingCompletionReport::Issue> issues)
    {
        warnings = std::move(issues);
        emit activeInputWarningsChanged();
    }

    const RecordingLifecycleState& state() const override { return current; }
    bool isTerminating() const override { return terminating; }
    std::optional<std::filesystem::path> packageURL() const override { return package; }
    std::set<RecordingCompletionReport::Issue> activeInputWarnings() const override { return warnings; }

    void startRecording(const RecordingStartRequest& request) override
    {
        calls.push_back("start " + request.source.id());
        starts.push_back(request);
    }
    void stopRecording() override { calls.push_back("stop"); }
    void discardRecording() override { calls.push_back("discard"); }
    void retryRecovery() override { calls.push_back("retry"); }
    void resetAfterCompletion() override
    {
        calls.push_back("reset");
        if (current.is<RecordingLifecycleState::Finished>() || current.is<RecordingLifecycleState::Failed>())
            setState({RecordingLifecycleState::Idle{}});
    }
    void pauseRecording() override { calls.push_back("pause"); }
    void resumeRecording() override { calls.push_back("resume"); }
    void addRecordingFlag() override { calls.push_back("flag"); }
};

// Every state the coordinator can be in, with a name for test messages.
inline std::vector<std::pair<std::string, RecordingLifecycleState>> allLifecycleStates()
{
    using S = RecordingLifecycleState;
    return {{"idle", {S::Idle{}}},
            {"preparing", {S::Preparing{}}},
            {"countdown", {S::Countdown{2}}},
            {"recording", {S::Recording{12.5}}},
            {"paused", {S::Paused{12.5}}},
            {"stopping", {S::Stopping{}}},
            {"finalizing", {S::Finalizing{}}},
            {"finished", {S::Finished{"/tmp/Recording.pallastrome", std::nullopt}}},
            {"failed", {S::Failed{"Couldn't start recording. Check Screen Recording permission."}}}};
}

inline CaptureSource displaySource(std::uint32_t id)
{
    return CaptureSource{DisplaySource{id, 1920, 1080, "Display " + std::to_string(id)}};
}

} // namespace pal::test
