// One recording through the coordinator with the real engines on the test run's X server: the display
// with a counter that changes 60 times a second, the pointer and keys given through XTEST, a camera
// (synthetic: the machine has none) and sound. Paused for a second in the middle, flagged, stopped.
#include "capture/engines/CameraCapture.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "capture/screen/ScreenTestSupport.h"
#include "platform/media/MediaProbe.h"
#include "platform/system/Paths.h"
#include "recording/DefaultRecordingServices.h"
#include "recording/RecordingEventJournal.h"
#include "recording/endtoend/SyntheticSound.h"
#include "support/SyntheticCamera.h"
#include "support/XTestInput.h"

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>

namespace pal {
namespace {

using namespace std::chrono_literals;

// Keeps what it was handed; the project itself is made by the real finalization elsewhere.
class SnapshotKeeper final : public RecordingFinalizing {
public:
    std::optional<RecordingFinalizationSnapshot> snapshot;
    QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot s, std::stop_token) override
    {
        snapshot = std::move(s);
        co_return RecordingFinalizationResult{snapshot->initialReport};
    }
};

class ActivePackages final : public RecordingRecovering {
public:
    std::set<std::filesystem::path> active;
    QCoro::Task<> registerActivePackage(std::filesystem::path package) override
    {
        active.insert(package);
        co_return;
    }
    QCoro::Task<> unregisterActivePackage(std::filesystem::path package) override
    {
        active.erase(package);
        co_return;
    }
    QCoro::Task<bool> recoverPackage(std::filesystem::path) override { co_return false; }
};

// Runs the event loop for a while, as the application does between a person's actions.
void runFor(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

bool runUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        runFor(5ms);
    return condition();
}

double durationOf(const std::filesystem::path& file)
{
    const auto info = probeMedia(file);
    if (!info || !info->duration)
        return -1;
    return info->duration->seconds();
}

TEST(RecordingEndToEnd, APausedRecordingHasEveryFileWithoutThePauseAndWithItsEvents)
{
    const auto content = readScreenContent();
    ASSERT_TRUE(content && !content->monitors.empty());
    const auto monitor = content->monitors.front();
    const CaptureSource display{DisplaySource{displayIdentifier(monitor.name), monitor.bounds.width, monitor.bounds.height, "Display 1"}};

    test::FrameCounterClient counter(300, 300, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();
    test::XTestInput input;
    input.movePointer(100, 100);

    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Recordings";
    const auto finalization = std::make_shared<SnapshotKeeper>();
    const auto recovery = std::make_shared<ActivePackages>();
    const auto cameraBackend = std::make_shared<test::SyntheticCameraBackend>();
    cameraBackend->options.width = 640;
    cameraBackend->options.height = 360;
    auto services = defaultRecordingServices(finalization, recovery);
    services.screenSession = [](const CaptureConfiguration& configuration, const std::filesystem::path& movie,
                                std::shared_ptr<CaptureTimelineClock> clock) {
        ScreenCaptureEnvironment environment;
        environment.systemAudio = std::make_unique<test::ToneSystemAudio>();
        return makeScreenRecordingSession(configuration, movie, std::move(clock), std::move(environment));
    };
    RecordingCoordinator coordinator(
        folder, 1, [] { return std::make_shared<test::ToneMicrophone>(); },
        [cameraBackend] { return std::make_shared<CameraCapture>(cameraBackend); },
        [](const std::filesystem::path& path) { return availableDiskSpace(path); },
        RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds, RecordingCoordinator::defaultLowDiskThreshold,
        std::move(services));

    RecordingInputOptions inputs;
    inputs.systemAudio = true;
    inputs.microphone = true;
    inputs.keyboardEvents = true;
    inputs.cameraDeviceID = "synthetic-0";
    QCoro::waitFor(coordinator.startRecording(display, 30, inputs));
    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Recording>()) << coordinator.state().description();
    const auto package = *coordinator.packageURL();
    EXPECT_TRUE(recovery->active.contains(package));
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() > 0; })) << "no first frame";

    // A person moves the pointer to the middle, clicks there and types two letters.
    for (int step = 1; step <= 10; ++step) {
        input.movePointer(100 + step * (monitor.bounds.width / 2 - 100) / 10, 100 + step * (monitor.bounds.height / 2 - 100) / 10);
        runFor(20ms);
    }
    input.pressButton();
    runFor(50ms);
    input.releaseButton();
    input.tapKey(XKB_KEY_h);
    input.tapKey(XKB_KEY_i);
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() >= 1.5; }));

    const std::int64_t pausedAt = monotonicNow().nanoseconds;
    coordinator.pauseRecording();
    const double atPause = coordinator.elapsedTime();
    input.tapKey(XKB_KEY_x); // while paused: not recorded
    runFor(1s);
    const std::int64_t resumedAt = monotonicNow().nanoseconds;
    coordinator.resumeRecording();
    coordinator.addRecordingFlag();
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() >= 3.0; }));
    const double recorded = coordinator.elapsedTime();
    QCoro::waitFor(coordinator.stopRecording());
    counter.stop();

    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Finished>()) << coordinator.state().description();
    EXPECT_FALSE(coordinator.state().as<RecordingLifecycleState::Finished>()->report) << "a recording without issues";
    EXPECT_TRUE(recovery->active.empty());
    ASSERT_TRUE(finalization->snapshot);
    const auto& snapshot = *finalization->snapshot;

    // Every file is there, and all end together: the second of the pause is in none of them.
    const std::vector<std::string> files{"screen.mov", "camera.mov", "microphone.m4a", "system-audio.m4a"};
    std::vector<double> durations;
    for (const auto& name : files) {
        const double seconds = durationOf(package / name);
        EXPECT_NEAR(seconds, recorded, 0.2) << name << " (recorded " << recorded << " s)";
        durations.push_back(seconds);
    }
    const auto [shortest, longest] = std::ranges::minmax(durations);
    EXPECT_LE(longest - shortest, 0.1) << "durations differ by " << longest - shortest << " s";

    // Across the pause the screen's counter jumps by the steps it made meanwhile (measured: a busy
    // machine stretches them), with no gap in the movie's time.
    const auto before = counter.plausibleValues(pausedAt, 50'000'000);
    const auto after = counter.plausibleValues(resumedAt, 50'000'000);
    const auto screen = test::followCounter(package / "screen.mov", counter.cellCentres(), monitor.bounds.x, monitor.bounds.y);
    EXPECT_LT(screen.longestGap, 0.5);
    EXPECT_GE(screen.largestJump, after.first - before.second - 12);
    EXPECT_LE(screen.largestJump, after.second - before.first + 12);
    EXPECT_GT(screen.largestJump, 30) << "the pause's steps show as one jump";

    // The camera's frames run on without the pause: about 30 a recorded second, none missing.
    int cameraFrames = 0;
    double cameraLast = 0;
    double cameraGap = 0;
    test::forEachFrame(package / "camera.mov", [&](const VideoFrame& frame) {
        if (cameraFrames > 0)
            cameraGap = std::max(cameraGap, frame.time.seconds() - cameraLast);
        cameraLast = frame.time.seconds();
        ++cameraFrames;
    });
    EXPECT_NEAR(cameraFrames, recorded * 30, 10);
    EXPECT_LT(cameraGap, 0.2);

    // The pointer's path, its one click in the middle of the display, the two keys and the flag.
    const auto clicks = std::ranges::count(snapshot.cursorEvents, CursorEventKind::leftClick, &CursorEvent::event);
    EXPECT_EQ(clicks, 1);
    const auto click = std::ranges::find(snapshot.cursorEvents, CursorEventKind::leftClick, &CursorEvent::event);
    if (click != snapshot.cursorEvents.end()) {
        EXPECT_NEAR(click->x, 0.5, 0.01);
        EXPECT_NEAR(click->y, 0.5, 0.01);
    }
    EXPECT_GT(snapshot.cursorEvents.size(), std::size_t(recorded * 60 * 0.8));
    EXPECT_TRUE(std::ranges::all_of(snapshot.cursorEvents, [&](const CursorEvent& e) {
        return e.timestamp >= 0 && e.timestamp <= recorded + 0.05;
    }));
    std::vector<std::string> keys;
    for (const auto& press : snapshot.keyboardEvents)
        keys.push_back(press.keyLabel);
    EXPECT_EQ(keys, (std::vector<std::string>{"H", "I"}));
    ASSERT_EQ(snapshot.recordingFlags.size(), 1u);
    EXPECT_NEAR(snapshot.recordingFlags.front().timestamp, atPause, 0.05);
    EXPECT_EQ(snapshot.captureSource, captureSourceMetadata(display));

    EXPECT_FALSE(std::filesystem::exists(package / RecordingEventJournal::cursorJournalFileName));
}

} // namespace
} // namespace pal
