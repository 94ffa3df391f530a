#include "capture/engines/IOSDeviceCaptureSession.h"

#include <QCoroTask>
#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace pal {
namespace {

using State = IOSDeviceCaptureSession::MovieRecordingState;

// A device the test drives by hand: events fire when the test says so.
class FakeDevice final : public IOSScreenCaptureDevice {
public:
    std::optional<std::string> name = "Ann's iPhone";
    bool muxed = true;
    std::chrono::milliseconds startDelay{0};
    Events events;
    std::atomic<bool> running = false;
    std::atomic<bool> recording = false;
    std::atomic<int> stopRecordingCalls = 0;
    std::atomic<int> pauses = 0;
    // What the movie output reports when told to stop.
    std::optional<std::string> finishError;
    bool finishComplete = false;

    std::optional<std::string> deviceName(const std::string&) override { return name; }
    bool selectMuxedFormat(const std::string&) override { return muxed; }
    std::expected<void, IOSDeviceCaptureError> configure(const std::string&, Events e) override
    {
        events = std::move(e);
        return {};
    }
    void startRunning() override
    {
        std::this_thread::sleep_for(startDelay);
        running = true;
    }
    void stopRunning() override { running = false; }
    bool isRunning() const override { return running; }
    // The movie reports its start a little after it is asked to record, unless the test reports it by hand.
    bool reportsStart = true;
    void startRecording(const std::filesystem::path&) override
    {
        if (reportsStart)
            QTimer::singleShot(10, [this] { reportStarted(); });
    }
    void stopRecording() override
    {
        ++stopRecordingCalls;
        recording = false;
        events.recordingFinished(finishError, finishComplete);
    }
    bool isRecording() const override { return recording; }
    void pauseRecording() override { ++pauses; }
    void resumeRecording() override {}

    void reportStarted()
    {
        recording = true;
        events.recordingStarted();
    }
};

struct Fixture {
    FakeDevice* device = nullptr;
    std::unique_ptr<IOSDeviceCaptureSession> session;
    std::vector<std::string> unexpected;
    std::optional<HostTime> firstFrame;
    Fixture()
    {
        auto fake = std::make_unique<FakeDevice>();
        device = fake.get();
        session = std::make_unique<IOSDeviceCaptureSession>(std::move(fake), [] { return HostTime{42}; });
        session->setOnUnexpectedStop([this](const PrimaryVideoError& e) { unexpected.push_back(e.description); });
        session->setOnFirstFrame([this](HostTime t) { firstFrame = t; });
    }
};

TEST(IOSDeviceCaptureSession, StartsWhenTheDeviceReportsTheRecordingAndStopsCleanly)
{
    Fixture f;
    const auto started = QCoro::waitFor(f.session->start("udid", "/tmp/screen.mov"));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(f.session->movieState(), State::recording);
    EXPECT_EQ(f.firstFrame, HostTime{42});
    f.session->pauseRecording();
    EXPECT_EQ(f.device->pauses, 1);
    const auto stopped = QCoro::waitFor(f.session->stop());
    EXPECT_EQ(stopped, PrimaryVideoStopResult{});
    EXPECT_FALSE(f.device->running);
    EXPECT_TRUE(f.unexpected.empty());
}

TEST(IOSDeviceCaptureSession, AStopWhileStartingWaitsAndEndsTheRecordingOnceItStarts)
{
    Fixture f;
    f.device->reportsStart = false;
    std::optional<std::expected<void, IOSDeviceCaptureError>> started;
    auto starting = [&]() -> QCoro::Task<> { started = co_await f.session->start("udid", "/tmp/screen.mov"); };
    auto startTask = starting();
    // The device runs, the movie is asked to start; then a stop comes before the start is reported.
    for (int i = 0; i < 400 && f.session->movieState() != State::starting; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(f.session->movieState(), State::starting);
    QTimer::singleShot(100, [&] { f.device->reportStarted(); });
    const auto stopped = QCoro::waitFor(f.session->stop());
    EXPECT_EQ(stopped, PrimaryVideoStopResult{});
    EXPECT_EQ(f.device->stopRecordingCalls, 1);
    EXPECT_EQ(f.session->movieState(), State::finished);
    QCoro::waitFor(std::move(startTask));
    ASSERT_TRUE(started.has_value());
    EXPECT_TRUE(started->has_value()) << "the start itself succeeded, then was ended";
}

TEST(IOSDeviceCaptureSession, ACancelWhilePreparingFailsTheStartAndStopsTheDevice)
{
    Fixture f;
    f.device->startDelay = std::chrono::milliseconds(200);
    std::optional<std::expected<void, IOSDeviceCaptureError>> started;
    auto starting = [&]() -> QCoro::Task<> { started = co_await f.session->start("udid", "/tmp/screen.mov"); };
    auto startTask = starting();
    QCoro::waitFor(f.session->cancel());
    QCoro::waitFor(std::move(startTask));
    ASSERT_TRUE(started.has_value());
    EXPECT_EQ(*started, std::unexpected(IOSDeviceCaptureError::cancelled));
    EXPECT_FALSE(f.device->running);
    EXPECT_FALSE(f.firstFrame.has_value());
}

TEST(IOSDeviceCaptureSession, AMovieEndingWithAnErrorIsReportedUnlessItIsCompleteOrStopped)
{
    Fixture f;
    ASSERT_TRUE(QCoro::waitFor(f.session->start("udid", "/tmp/screen.mov")));
    // The movie ends by itself, flagged complete: not an error of the file, but the recording did stop.
    f.device->events.recordingFinished("disk full", true);
    ASSERT_EQ(f.unexpected, std::vector<std::string>{"disk full"});
    EXPECT_EQ(QCoro::waitFor(f.session->stop()), PrimaryVideoStopResult{});

    Fixture g;
    g.device->finishError = "write failed";
    ASSERT_TRUE(QCoro::waitFor(g.session->start("udid", "/tmp/screen.mov")));
    g.device->events.runtimeError(std::nullopt);
    g.device->events.disconnected();
    const auto stopped = QCoro::waitFor(g.session->stop());
    ASSERT_TRUE(stopped.screenMovieError.has_value());
    EXPECT_EQ(stopped.screenMovieError->description, "write failed");
    EXPECT_EQ(g.unexpected, (std::vector<std::string>{"The device was disconnected.", "The device was disconnected."}))
        << "the movie's error while stopping is not unexpected";
}

TEST(IOSDeviceCaptureSession, MissingDevicesAndScreensGiveTheirErrors)
{
    Fixture f;
    f.session->pauseRecording();
    EXPECT_EQ(f.device->pauses, 0) << "nothing is recording yet";
    f.device->name.reset();
    EXPECT_EQ(QCoro::waitFor(f.session->start("udid", "/tmp/screen.mov")),
              std::unexpected(IOSDeviceCaptureError::noDeviceConnected));
    f.device->name = "iPad";
    f.device->muxed = false;
    EXPECT_EQ(QCoro::waitFor(f.session->start("udid", "/tmp/screen.mov")),
              std::unexpected(IOSDeviceCaptureError::screenMirroringUnavailable));
    // This desktop's device: no device connected here, and none would offer its screen.
    IOSDeviceCaptureSession linux;
    const auto result = QCoro::waitFor(linux.start("00008030-001A2B3C4D5E802E", "/tmp/screen.mov"));
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error() == IOSDeviceCaptureError::noDeviceConnected ||
                result.error() == IOSDeviceCaptureError::screenMirroringUnavailable);
    EXPECT_EQ(description(IOSDeviceCaptureError::screenMirroringUnavailable),
              "Recording an iPhone or iPad screen isn't available on Linux.");
}

} // namespace
} // namespace pal
