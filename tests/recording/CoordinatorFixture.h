#pragma once
// A coordinator over synthetic engines in a temporary folder, with a clock that moves only when the
// test advances it. The screen session, microphone and camera of each start are kept for the test.

#include "recording/CoordinatorFakes.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace pal::testing {

// The coordinator holds its session by the startable interface and lets it go at stop; the test keeps
// its fake through this forwarder.
class ForwardingSession final : public StartablePrimaryVideoSession {
public:
    explicit ForwardingSession(std::shared_ptr<FakeSession> target) : m_target(std::move(target)) {}
    QCoro::Task<std::expected<void, PrimarySessionStartError>> start() override { return m_target->start(); }
    QCoro::Task<PrimaryVideoStopResult> stop() override { return m_target->stop(); }
    QCoro::Task<> cancel() override { return m_target->cancel(); }
    UnexpectedStopHandler onUnexpectedStop() const override { return m_target->onUnexpectedStop(); }
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override { m_target->setOnUnexpectedStop(std::move(handler)); }
    FirstFrameHandler onFirstFrame() const override { return m_target->onFirstFrame(); }
    void setOnFirstFrame(FirstFrameHandler handler) override { m_target->setOnFirstFrame(std::move(handler)); }
    void pauseRecording() override { m_target->pauseRecording(); }
    void resumeRecording() override { m_target->resumeRecording(); }

private:
    std::shared_ptr<FakeSession> m_target;
};

// A key monitor whose presses the test makes.
class ScriptedKeyMonitor final : public KeyMonitor {};

struct CoordinatorFixture {
    using State = RecordingLifecycleState;

    QTemporaryDir dir;
    std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Recordings";
    CallLog log = std::make_shared<std::vector<std::string>>();
    ManualScheduler scheduler;
    std::atomic<std::int64_t> hostNanoseconds = 1'000'000'000'000; // read by tracker threads too
    std::shared_ptr<FakeFinalization> finalization = std::make_shared<FakeFinalization>(log);
    std::shared_ptr<FakeRecovery> recovery = std::make_shared<FakeRecovery>(log);
    std::optional<std::int64_t> freeSpace = std::int64_t(10) << 30;
    QDateTime wallClock{QDate(2026, 1, 1), QTime(9, 3, 4)};

    // How the next start's engines behave; the made ones are kept below.
    std::function<void(FakeSession&)> prepareSession = [](FakeSession&) {};
    std::function<void(FakeInput&)> prepareMicrophone = [](FakeInput&) {};
    std::function<void(FakeInput&)> prepareCamera = [](FakeInput&) {};
    std::vector<std::shared_ptr<FakeSession>> sessions;
    std::vector<std::shared_ptr<FakeMicrophone>> microphones;
    std::vector<std::shared_ptr<FakeCamera>> cameras;
    std::vector<CaptureConfiguration> configurations;
    std::vector<std::string> deviceSessions; // device identifiers
    std::function<void(const KeyPress&)> pressKey;
    int keyMonitorsMade = 0;

    std::unique_ptr<RecordingCoordinator> coordinator;
    std::vector<State> states;
    std::vector<QCoro::Task<>> running; // operations started by the test, kept until they end

    explicit CoordinatorFixture(int countdownSeconds = 0)
    {
        RecordingServices services;
        services.finalization = finalization;
        services.recovery = recovery;
        services.scheduler = &scheduler;
        services.hostTime = [this] { return HostTime{hostNanoseconds.load()}; };
        services.wallClock = [this] { return wallClock; };
        services.screenSession = [this](const CaptureConfiguration& configuration, const std::filesystem::path&,
                                        std::shared_ptr<CaptureTimelineClock>) {
            configurations.push_back(configuration);
            return makeSession("screen");
        };
        services.deviceSession = [this](const IOSDevice& device, const std::filesystem::path&) {
            deviceSessions.push_back(device.id);
            return makeSession("device");
        };
        services.pointerSampler = [](const CaptureSource&) { return std::make_unique<FakePointerSampler>(); };
        services.pointerArea = [](const CaptureSource&) { return SourceRect{0, 0, 100, 50}; };
        services.keyMonitor = [this](std::function<void(const KeyPress&)> onPress)
            -> std::expected<std::unique_ptr<KeyMonitor>, std::string> {
            ++keyMonitorsMade;
            pressKey = std::move(onPress);
            return std::make_unique<ScriptedKeyMonitor>();
        };
        coordinator = std::make_unique<RecordingCoordinator>(
            folder, countdownSeconds,
            [this] {
                auto microphone = std::make_shared<FakeMicrophone>(log);
                prepareMicrophone(microphone->input);
                microphones.push_back(microphone);
                return microphone;
            },
            [this] {
                auto camera = std::make_shared<FakeCamera>(log);
                prepareCamera(camera->input);
                cameras.push_back(camera);
                return camera;
            },
            [this](const std::filesystem::path&) { return freeSpace; }, RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds,
            RecordingCoordinator::defaultLowDiskThreshold, std::move(services));
        QObject::connect(coordinator.get(), &RecordingCoordinator::stateChanged,
                         [this] { states.push_back(coordinator->state()); });
    }

    ~CoordinatorFixture()
    {
        // Let operations still waiting on the fakes end before the coordinator goes.
        settle();
    }

    std::unique_ptr<StartablePrimaryVideoSession> makeSession(const std::string& name)
    {
        auto session = std::make_shared<FakeSession>(name, log);
        prepareSession(*session);
        sessions.push_back(session);
        return std::make_unique<ForwardingSession>(session);
    }

    FakeSession& session() { return *sessions.back(); }
    FakeInput& microphone() { return microphones.back()->input; }
    FakeInput& camera() { return cameras.back()->input; }
    const State& state() const { return coordinator->state(); }
    HostTime now() const { return HostTime{hostNanoseconds.load()}; }

    static void settle()
    {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }

    // For work on other threads (the journal's writes): lets real time pass until the condition holds.
    static bool waitUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 5000 && !condition(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            settle();
        }
        return condition();
    }

    // Moves the clock in 10 ms steps, letting every wait that falls due run before the next step.
    void advance(std::chrono::milliseconds by)
    {
        constexpr std::chrono::milliseconds step{10};
        for (auto moved = std::chrono::milliseconds{0}; moved < by; moved += step) {
            const auto delta = std::min(step, by - moved);
            hostNanoseconds += std::chrono::nanoseconds(delta).count();
            scheduler.advance(delta);
            settle();
        }
    }

    void run(QCoro::Task<> operation)
    {
        running.push_back(std::move(operation));
        settle();
    }

    void start(RecordingInputOptions inputs = {}, std::optional<int> countdown = 0,
               CaptureSource source = CaptureSource{DisplaySource{1, 1920, 1080, "Display 1"}})
    {
        run(coordinator->startRecording(std::move(source), 30, std::move(inputs), folder, countdown, false));
    }

    // Starts with no countdown and delivers the first frame: the usual way into a running recording.
    void startRecording(RecordingInputOptions inputs = {})
    {
        start(std::move(inputs));
        ASSERT_TRUE(state().is<State::Recording>()) << state().description();
        firstFrame();
    }

    // The first frame written, at the recording clock's time for now.
    void firstFrame()
    {
        session().onFirstFrame()(*coordinator->timelineClock()->mapped(now()));
        settle();
    }

    void stop() { run(coordinator->stopRecording()); }
    void discard() { run(coordinator->discardRecording()); }

    // The packages in the recordings folder.
    std::vector<std::filesystem::path> packages() const
    {
        std::vector<std::filesystem::path> found;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(folder, error))
            found.push_back(entry.path());
        return found;
    }

    // The states published since the last call, repeats of one state counted once.
    std::vector<State> takeStates()
    {
        std::vector<State> distinct;
        for (auto& s : states)
            if (distinct.empty() || !(distinct.back() == s))
                distinct.push_back(std::move(s));
        states.clear();
        return distinct;
    }

    std::size_t logIndex(const std::string& call) const
    {
        const auto found = std::ranges::find(*log, call);
        return found == log->end() ? std::string::npos : std::size_t(found - log->begin());
    }
    bool logged(const std::string& call) const { return logIndex(call) != std::string::npos; }
};

inline std::string describe(const std::vector<RecordingLifecycleState>& states)
{
    std::string text;
    for (const auto& s : states)
        text += s.description() + " ";
    return text;
}

} // namespace pal::testing
