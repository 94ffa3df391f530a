#pragma once
// Engines, finalization and recovery for the coordinator's tests: each does what the test sets and
// records what the coordinator asked of it, in one shared call log so tests can check the order.
// Waits that a test wants to hold open go through a Gate.

#include "recording/RecordingCoordinator.h"
#include "support/ManualScheduler.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <coroutine>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pal::testing {

// A wait that ends when the test opens it, or when the stop token given to it is requested.
class Gate {
public:
    QCoro::Task<> wait(std::stop_token stop = {})
    {
        if (m_open)
            co_return;
        std::optional<std::stop_callback<std::function<void()>>> onStop;
        Waiter waiter{this, stop, onStop};
        co_await waiter;
    }
    void open()
    {
        m_open = true;
        for (const auto waiter : std::exchange(m_waiters, {}))
            waiter.resume();
    }
    bool hasWaiters() const { return !m_waiters.empty(); }

private:
    struct Waiter {
        Gate* gate;
        std::stop_token stop;
        std::optional<std::stop_callback<std::function<void()>>>& onStop;
        bool await_ready() const { return gate->m_open || stop.stop_requested(); }
        void await_suspend(std::coroutine_handle<> handle)
        {
            gate->m_waiters.push_back(handle);
            // A stop wakes only this waiter, from the event loop, like the engines' own cancellations.
            onStop.emplace(stop, [gate = gate, handle] {
                QMetaObject::invokeMethod(QCoreApplication::instance(), [gate, handle] {
                    if (std::erase(gate->m_waiters, handle) > 0)
                        handle.resume();
                }, Qt::QueuedConnection);
            });
        }
        void await_resume() const {}
    };
    bool m_open = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};

using CallLog = std::shared_ptr<std::vector<std::string>>;

class FakeSession final : public StartablePrimaryVideoSession {
public:
    FakeSession(std::string name, CallLog log) : m_name(std::move(name)), m_log(std::move(log)) {}

    std::expected<void, PrimarySessionStartError> startResult;
    std::shared_ptr<Gate> startGate; // holds start() open until the test opens it
    std::shared_ptr<Gate> stopGate;
    PrimaryVideoStopResult stopResult;
    int pauses = 0;
    int resumes = 0;
    bool stopped = false;
    bool cancelled = false;

    QCoro::Task<std::expected<void, PrimarySessionStartError>> start() override
    {
        m_log->push_back(m_name + ".start");
        if (startGate)
            co_await startGate->wait();
        co_return startResult;
    }
    QCoro::Task<PrimaryVideoStopResult> stop() override
    {
        m_log->push_back(m_name + ".stop");
        if (stopGate)
            co_await stopGate->wait();
        stopped = true;
        m_log->push_back(m_name + ".stopped");
        co_return stopResult;
    }
    QCoro::Task<> cancel() override
    {
        m_log->push_back(m_name + ".cancel");
        cancelled = true;
        co_return;
    }
    UnexpectedStopHandler onUnexpectedStop() const override { return m_unexpectedStop; }
    void setOnUnexpectedStop(UnexpectedStopHandler handler) override { m_unexpectedStop = std::move(handler); }
    FirstFrameHandler onFirstFrame() const override { return m_firstFrame; }
    void setOnFirstFrame(FirstFrameHandler handler) override { m_firstFrame = std::move(handler); }
    void pauseRecording() override { ++pauses; }
    void resumeRecording() override { ++resumes; }

private:
    std::string m_name;
    CallLog m_log;
    UnexpectedStopHandler m_unexpectedStop;
    FirstFrameHandler m_firstFrame;
};

// What the microphone and camera fakes share.
class FakeInput {
public:
    FakeInput(std::string name, CallLog log) : m_name(std::move(name)), m_log(std::move(log)) {}

    std::expected<void, CaptureInputError> startResult;
    std::expected<void, CaptureInputError> stopResult;
    std::shared_ptr<Gate> startGate;
    std::shared_ptr<CaptureTimelineClock> clock;
    std::optional<HostTime> origin;
    std::filesystem::path outputPath;
    std::optional<std::string> deviceID;
    int stops = 0;
    std::optional<HostTime> stoppedAt; // the end the last stop was given
    int cancels = 0;

    CaptureInputControl::RuntimeErrorHandler onRuntimeError() const { return m_onRuntimeError; }
    void setOnRuntimeError(CaptureInputControl::RuntimeErrorHandler handler) { m_onRuntimeError = std::move(handler); }
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> c) { clock = std::move(c); }
    QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> end)
    {
        ++stops;
        stoppedAt = end;
        m_log->push_back(m_name + ".stop");
        co_return stopResult;
    }
    // Like a real input, a cancel ends a start still under way: the start then fails.
    QCoro::Task<void> cancel()
    {
        ++cancels;
        m_log->push_back(m_name + ".cancel");
        if (startGate && startGate->hasWaiters()) {
            m_cancelledWhileStarting = true;
            startGate->open();
        }
        co_return;
    }
    void setOrigin(HostTime t) { origin = t; }

    QCoro::Task<std::expected<void, CaptureInputError>> startAs(std::optional<std::string> id, std::filesystem::path path)
    {
        m_log->push_back(m_name + ".start");
        deviceID = std::move(id);
        outputPath = std::move(path);
        if (startGate)
            co_await startGate->wait();
        if (m_cancelledWhileStarting)
            co_return std::unexpected(CaptureInputError{"cancelled"});
        co_return startResult;
    }
    void failWhileRunning(std::string why) { m_onRuntimeError(CaptureInputError{std::move(why)}); }

private:
    std::string m_name;
    CallLog m_log;
    CaptureInputControl::RuntimeErrorHandler m_onRuntimeError;
    bool m_cancelledWhileStarting = false;
};

// A microphone or camera over the shared fake.
template <class Interface>
class FakeInputOf : public Interface {
public:
    explicit FakeInputOf(std::string name, CallLog log) : input(std::move(name), std::move(log)) {}
    FakeInput input;

    CaptureInputControl::RuntimeErrorHandler onRuntimeError() const override { return input.onRuntimeError(); }
    void setOnRuntimeError(CaptureInputControl::RuntimeErrorHandler handler) override { input.setOnRuntimeError(std::move(handler)); }
    void setTimelineClock(std::shared_ptr<CaptureTimelineClock> clock) override { input.setTimelineClock(std::move(clock)); }
    QCoro::Task<std::expected<void, CaptureInputError>> stop(std::optional<HostTime> end = std::nullopt) override
    {
        return input.stop(end);
    }
    QCoro::Task<void> cancel() override { return input.cancel(); }
    void setOrigin(HostTime origin) override { input.setOrigin(origin); }
};

class FakeMicrophone final : public FakeInputOf<MicrophoneCapturing> {
public:
    explicit FakeMicrophone(CallLog log) : FakeInputOf("microphone", std::move(log)) {}
    QCoro::Task<std::expected<void, CaptureInputError>> start(std::optional<std::string> deviceID,
                                                              std::filesystem::path outputPath) override
    {
        return input.startAs(std::move(deviceID), std::move(outputPath));
    }
};

class FakeCamera final : public FakeInputOf<CameraCapturing> {
public:
    explicit FakeCamera(CallLog log) : FakeInputOf("camera", std::move(log)) {}
    QCoro::Task<std::expected<void, CaptureInputError>> start(std::string deviceID, std::filesystem::path outputPath) override
    {
        return input.startAs(std::move(deviceID), std::move(outputPath));
    }
};

class FakeFinalization final : public RecordingFinalizing {
public:
    explicit FakeFinalization(CallLog log) : m_log(std::move(log)) {}

    std::optional<Outcome> outcome; // none: the report the recording gathered, unchanged
    std::shared_ptr<Gate> gate; // a stop on the token ends the wait with `cancelled`
    std::vector<RecordingFinalizationSnapshot> snapshots;
    bool sawCancellation = false;

    QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot snapshot, std::stop_token cancellation) override
    {
        m_log->push_back("finalize");
        snapshots.push_back(std::move(snapshot));
        if (gate)
            co_await gate->wait(cancellation);
        if (cancellation.stop_requested()) {
            sawCancellation = true;
            co_return std::unexpected(RecordingFinalizationError{RecordingFinalizationError::Kind::cancelled, {}});
        }
        co_return outcome ? *outcome : Outcome(RecordingFinalizationResult{snapshots.back().initialReport});
    }

private:
    CallLog m_log;
};

class FakeRecovery final : public RecordingRecovering {
public:
    explicit FakeRecovery(CallLog log) : m_log(std::move(log)) {}

    std::set<std::filesystem::path> active;
    bool recoverResult = true;
    std::vector<std::filesystem::path> recovered;

    QCoro::Task<> registerActivePackage(std::filesystem::path package) override
    {
        m_log->push_back("register");
        active.insert(package);
        co_return;
    }
    QCoro::Task<> unregisterActivePackage(std::filesystem::path package) override
    {
        m_log->push_back("unregister");
        active.erase(package);
        co_return;
    }
    QCoro::Task<bool> recoverPackage(std::filesystem::path package) override
    {
        recovered.push_back(package);
        co_return !active.contains(package) && recoverResult;
    }

private:
    CallLog m_log;
};

class FakePointerSampler final : public PointerSampler {
public:
    std::optional<PointerSample> sample() override { return PointerSample{50, 25, false, std::nullopt}; }
};

class SilentKeyMonitor final : public KeyMonitor {};

} // namespace pal::testing
