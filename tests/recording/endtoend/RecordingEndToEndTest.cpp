// One recording through the coordinator with the real engines on the test run's X server: the display
// with a counter that changes 60 times a second, the pointer and keys given through XTEST, a camera
// (synthetic: the machine has none) and sound. Paused for a second in the middle, flagged, stopped,
// finalized into a project and opened as the editor opens it.
#include "capture/engines/CameraCapture.h"
#include "capture/engines/ScreenCaptureSession.h"
#include "capture/screen/ScreenTestSupport.h"
#include "platform/media/MediaProbe.h"
#include "platform/system/Paths.h"
#include "recording/CaptureSourceRecord.h"
#include "recording/DefaultRecordingServices.h"
#include "project/EventJournal.h"
#include "project/LoadedEditorProject.h"
#include "recording/RecordingFinalizationWorker.h"
#include "recording/RecordingMediaValidator.h"
#include "recording/RecordingRecoveryService.h"
#include "recording/endtoend/SyntheticSound.h"
#include "support/FileSizeLimit.h"
#include "support/LogLines.h"
#include "support/SyntheticCamera.h"
#include "support/XTestInput.h"

#include <QEventLoop>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include <sys/mount.h>

namespace pal {
namespace {

using namespace std::chrono_literals;

// Keeps what it was handed, with the journals as they were at that moment, and finalizes it.
class KeepingFinalizer final : public RecordingFinalizing {
public:
    std::optional<RecordingFinalizationSnapshot> snapshot;
    std::vector<CursorEvent> cursorJournal;
    std::vector<KeyboardEvent> keyboardJournal;

    QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot s, std::stop_token stop) override
    {
        snapshot = s;
        cursorJournal = readCursorEventsJournal(s.packageURL / cursorEventsJournalFileName).value_or(std::vector<CursorEvent>{});
        keyboardJournal =
            readKeyboardEventsJournal(s.packageURL / keyboardEventsJournalFileName).value_or(std::vector<KeyboardEvent>{});
        auto outcome = co_await m_worker.finalize(std::move(s), stop);
        co_return outcome;
    }

private:
    RecordingFinalizationWorker m_worker;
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

// The longest a picture of the screen took from being asked for to being handed over, as the screen
// session logged it when its stream stopped.
std::optional<std::int64_t> loggedLongestWait(const testing::LogLines& log)
{
    static const QRegularExpression pattern("^Stream statistics: .*longestWaitNs=(\\d+)");
    for (const QString& line : log.lines())
        if (const auto match = pattern.match(line); match.hasMatch())
            return match.captured(1).toLongLong();
    return std::nullopt;
}

double durationOf(const std::filesystem::path& file)
{
    const auto info = probeMedia(file);
    if (!info || !info->duration)
        return -1;
    return info->duration->seconds();
}

TEST(RecordingEndToEnd, APausedRecordingBecomesAProjectWithEveryFileWithoutThePauseAndWithItsEvents)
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
    const auto finalization = std::make_shared<KeepingFinalizer>();
    const auto recovery = std::make_shared<RecordingRecoveryService>();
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

    testing::LogLines log;
    RecordingInputOptions inputs;
    inputs.systemAudio = true;
    inputs.microphone = true;
    inputs.keyboardEvents = true;
    inputs.cameraDeviceID = "synthetic-0";
    QCoro::waitFor(coordinator.startRecording(display, 30, inputs));
    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Recording>()) << coordinator.state().description();
    const auto package = *coordinator.packageURL();
    EXPECT_TRUE(recovery->isActivePackage(package));
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() > 0; })) << "no first frame";

    // A person moves the pointer to the middle, clicks there and types a word.
    for (int step = 1; step <= 10; ++step) {
        input.movePointer(100 + step * (monitor.bounds.width / 2 - 100) / 10, 100 + step * (monitor.bounds.height / 2 - 100) / 10);
        runFor(20ms);
    }
    input.pressButton();
    runFor(50ms);
    input.releaseButton();
    for (const std::uint32_t key : {XKB_KEY_h, XKB_KEY_e, XKB_KEY_l, XKB_KEY_l, XKB_KEY_o})
        input.tapKey(key);
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() >= 1.5; }));

    // The pause's ends, each known between two readings of the clock around the call.
    const std::int64_t pausing = monotonicNow().nanoseconds;
    coordinator.pauseRecording();
    const std::int64_t paused = monotonicNow().nanoseconds;
    const double atPause = coordinator.elapsedTime();
    // While paused, a few milliseconds in as a person's would be (a key keeps the server's millisecond
    // of its press): not recorded.
    runFor(5ms);
    input.tapKey(XKB_KEY_x);
    runFor(1s);
    const std::int64_t resuming = monotonicNow().nanoseconds;
    coordinator.resumeRecording();
    const std::int64_t resumed = monotonicNow().nanoseconds;
    coordinator.addRecordingFlag();
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() >= 3.0; }));
    const double recorded = coordinator.elapsedTime();
    QCoro::waitFor(coordinator.stopRecording());
    counter.stop();

    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Finished>()) << coordinator.state().description();
    // A recording without issues, but for pictures a busy machine may have had to leave out.
    if (const auto& report = coordinator.state().as<RecordingLifecycleState::Finished>()->report)
        EXPECT_EQ(report->issues, std::set{RecordingCompletionReport::Issue::picturesDropped});
    EXPECT_FALSE(recovery->isActivePackage(package));
    ASSERT_TRUE(finalization->snapshot);
    const auto& snapshot = *finalization->snapshot;

    // Every file is there, and all end together: the second of the pause is in none of them.
    const std::vector<std::string> files{"screen.mov", "camera.mov", "microphone.m4a", "system-audio.m4a"};
    std::vector<double> durations;
    std::string eachDuration;
    for (const auto& name : files) {
        const double seconds = durationOf(package / name);
        EXPECT_NEAR(seconds, recorded, 0.2) << name << " (recorded " << recorded << " s)";
        durations.push_back(seconds);
        eachDuration += " " + name + " " + std::to_string(seconds);
    }
    const auto [shortest, longest] = std::ranges::minmax(durations);
    EXPECT_LE(longest - shortest, 0.1) << "durations differ by " << longest - shortest << " s:" << eachDuration;

    // Across the pause the screen's counter jumps by the steps it made meanwhile: the last picture
    // before it was handed over before the pause began, the first after it asked for once it had
    // ended. At most it adds the steps from when the first of the two may have been asked for to
    // when the second was handed over: the pause ends at `atPause` in the movie, so a frame's place
    // there says how long before the pause, or after it, its picture was handed over. (A pause kept
    // in the movie's time shows in its duration above.)
    const auto longestWait = loggedLongestWait(log);
    ASSERT_TRUE(longestWait) << log.lines().join('\n').toStdString();
    const auto screen = test::followCounter(package / "screen.mov", counter.cellCentres(), monitor.bounds.x, monitor.bounds.y);
    const auto afterPause = std::ranges::find_if(screen.frames, [&](const auto& frame) { return frame.time >= atPause; });
    ASSERT_TRUE(afterPause != screen.frames.begin() && afterPause != screen.frames.end());
    const auto beforePause = std::prev(afterPause);
    const int jump = afterPause->shown - beforePause->shown;
    const auto nanoseconds = [](double seconds) { return std::int64_t(seconds * 1e9); };
    EXPECT_GE(jump, counter.plausibleValues(resuming, 0).first - counter.plausibleValues(paused, 0).second);
    const std::int64_t earliestAsked = pausing - nanoseconds(atPause - beforePause->time) - *longestWait - 1'000'000;
    const std::int64_t latestHanded = resumed + nanoseconds(afterPause->time - atPause) + 1'000'000;
    EXPECT_LE(jump, counter.plausibleValues(latestHanded, 0).second - counter.plausibleValues(earliestAsked, 0).first);
    EXPECT_GT(jump, 30) << "the pause's steps show as one jump";

    // The camera's frames run on without the pause: at most 30 a second of its movie (a second more
    // of them had it recorded the pause; its time is left out of the duration above). The movie may
    // run a little past `recorded`, as the stop lands a moment after it was read. A busy machine
    // drops some as the writer falls behind, so there is no lower count.
    int cameraFrames = 0;
    test::forEachFrame(package / "camera.mov", [&](const VideoFrame&) { ++cameraFrames; });
    EXPECT_GT(cameraFrames, 0);
    EXPECT_LE(cameraFrames, durations[1] * 30 + 3);

    // The pointer's path, its one click in the middle of the display, the typed word and the flag.
    const auto clicks = std::ranges::count(snapshot.cursorEvents, CursorEventKind::leftClick, &CursorEvent::event);
    EXPECT_EQ(clicks, 1);
    const auto click = std::ranges::find(snapshot.cursorEvents, CursorEventKind::leftClick, &CursorEvent::event);
    if (click != snapshot.cursorEvents.end()) {
        EXPECT_NEAR(click->x, 0.5, 0.01);
        EXPECT_NEAR(click->y, 0.5, 0.01);
    }
    EXPECT_GT(snapshot.cursorEvents.size(), std::size_t(recorded * 60 * 0.5));
    EXPECT_TRUE(std::ranges::all_of(snapshot.cursorEvents, [&](const CursorEvent& e) {
        return e.timestamp >= 0 && e.timestamp <= recorded + 0.05;
    }));
    std::vector<std::string> keys;
    for (const auto& press : snapshot.keyboardEvents)
        keys.push_back(press.keyLabel);
    EXPECT_EQ(keys, (std::vector<std::string>{"H", "E", "L", "L", "O"}));
    ASSERT_EQ(snapshot.recordingFlags.size(), 1u);
    EXPECT_NEAR(snapshot.recordingFlags.front().timestamp, atPause, 0.05);
    EXPECT_EQ(snapshot.captureSource, captureSourceMetadata(display));


    // Had the program died at the stop, recovery would have found the same events in the journals
    // (which keep them as they came: a click comes with its own, earlier time after a sample).
    auto journal = finalization->cursorJournal;
    std::ranges::stable_sort(journal, {}, &CursorEvent::timestamp);
    EXPECT_EQ(journal, snapshot.cursorEvents);
    EXPECT_EQ(finalization->keyboardJournal, snapshot.keyboardEvents);

    // The package is a finished project the editor opens, with the click's zoom and the word's
    // typing stretch; what was only there for a crash is gone.
    const auto loaded = LoadedEditorProject::loadNow(package, [](const std::filesystem::path& path) {
        return RecordingMediaValidator::isUsableOptionalMedia(path, MediaType::video);
    });
    ASSERT_TRUE(loaded) << loaded.error().description();
    EXPECT_EQ(loaded->project.schemaVersion, 3);
    EXPECT_TRUE(loaded->warnings.empty());
    EXPECT_EQ(loaded->cursorEvents, snapshot.cursorEvents);
    EXPECT_EQ(loaded->keyboardEvents, snapshot.keyboardEvents);
    ASSERT_EQ(loaded->project.zoomEvents.size(), 1u);
    EXPECT_TRUE(loaded->project.zoomEvents[0].isAutomatic);
    if (click != snapshot.cursorEvents.end()) {
        EXPECT_LE(loaded->project.zoomEvents[0].start, click->timestamp);
        EXPECT_GE(loaded->project.zoomEvents[0].end, click->timestamp);
    }
    ASSERT_EQ(loaded->project.typingSuggestions.size(), 1u);
    EXPECT_LT(loaded->project.typingSuggestions[0].start, snapshot.keyboardEvents.front().timestamp);
    EXPECT_GT(loaded->project.typingSuggestions[0].end, snapshot.keyboardEvents.back().timestamp);
    for (const auto name : {ProjectStore::recoveryFileName, cursorEventsJournalFileName, keyboardEventsJournalFileName})
        EXPECT_FALSE(std::filesystem::exists(package / name)) << name;
}

// A small file system of its own for the recordings, where root may mount one; elsewhere the test
// process's files stop growing past their size, which the recorder meets the same way (no room).
class RoomForRecordings {
public:
    static constexpr std::uintmax_t tmpfsBytes = 24 << 20;

    RoomForRecordings()
    {
        const std::string options = "size=" + std::to_string(tmpfsBytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", folder().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~RoomForRecordings()
    {
        m_limit.reset();
        if (m_mounted)
            ::umount2(folder().c_str(), MNT_DETACH);
    }

    std::filesystem::path folder() const { return m_dir.path().toStdString(); }

    // Takes whatever room is left, as another program filling the disk would.
    void fill(const std::filesystem::path& growingFile)
    {
        if (!m_mounted) {
            std::error_code ignored;
            m_limit.emplace(rlim_t(std::filesystem::file_size(growingFile, ignored)) + (16 << 10));
            return;
        }
        std::ofstream filler(folder() / "filler", std::ios::binary);
        const std::vector<char> block(1 << 16, 'x');
        while (filler.write(block.data(), std::streamsize(block.size())) && filler.flush()) {
        }
    }
    void freeRoom()
    {
        std::error_code ignored;
        std::filesystem::remove(folder() / "filler", ignored);
        m_limit.reset();
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    std::optional<test::ScopedFileSizeLimit> m_limit;
};

TEST(RecordingEndToEnd, ADiskThatFillsUpEndsTheRecordingAndKeepsEverythingUpToItsLastCompleteFragment)
{
    const auto content = readScreenContent();
    ASSERT_TRUE(content && !content->monitors.empty());
    const auto monitor = content->monitors.front();
    test::FrameCounterClient counter(200, 200, std::chrono::nanoseconds(1'000'000'000 / 60));
    counter.start();
    const CaptureSource area{AreaSource{displayIdentifier(monitor.name), SourceRect{0, 0, 640, 480}, "Display 1"}};

    RoomForRecordings room;
    const auto recovery = std::make_shared<RecordingRecoveryService>();
    // Free space is never known here, so the disk monitor never steps in: the files run out of room first.
    RecordingCoordinator coordinator(
        room.folder() / "Recordings", 0, [] { return nullptr; }, [] { return nullptr; },
        [](const std::filesystem::path&) { return std::optional<std::int64_t>(); },
        RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds, RecordingCoordinator::defaultLowDiskThreshold,
        defaultRecordingServices(std::make_shared<RecordingFinalizationWorker>(), recovery));
    QCoro::waitFor(coordinator.startRecording(area, 60, {}));
    ASSERT_TRUE(coordinator.state().is<RecordingLifecycleState::Recording>()) << coordinator.state().description();
    const auto package = *coordinator.packageURL();
    ASSERT_TRUE(runUntil([&] { return coordinator.elapsedTime() >= 2.6; }, 30s));
    const double filledAt = coordinator.elapsedTime();
    room.fill(package / "screen.mov");

    // The recording ends by itself, and says why.
    using S = RecordingLifecycleState;
    ASSERT_TRUE(runUntil([&] { return coordinator.state().is<S::Finished>() || coordinator.state().is<S::Failed>(); }, 120s))
        << coordinator.state().description();
    counter.stop();
    if (const auto* failed = coordinator.state().as<S::Failed>()) {
        // No room even for the project: the files wait for recovery, which works once there is room.
        EXPECT_EQ(failed->message, RecordingCoordinator::diskFullMessage);
        room.freeRoom();
        EXPECT_TRUE(QCoro::waitFor(coordinator.retryRecovery()));
    } else {
        room.freeRoom();
        const auto& report = coordinator.state().as<S::Finished>()->report;
        ASSERT_TRUE(report.has_value());
        EXPECT_TRUE(report->issues.contains(RecordingCompletionReport::Issue::lowDisk));
    }
    ASSERT_TRUE(coordinator.state().is<S::Finished>()) << coordinator.state().description();

    // Everything up to the last complete fragment before the disk filled (one every 2 s) reads back
    // frame by frame.
    const double kept = durationOf(package / "screen.mov");
    EXPECT_GE(kept, 1.9);
    EXPECT_LE(kept, filledAt + 0.5);
    // A busy machine skips pictures, so the count says little; the last one is near the end.
    std::optional<double> last;
    test::forEachFrame(package / "screen.mov", [&](const VideoFrame& frame) { last = frame.time.seconds(); });
    ASSERT_TRUE(last.has_value());
    EXPECT_GE(*last, kept - 1.0);
    const auto loaded = LoadedEditorProject::loadNow(package, [](const std::filesystem::path& path) {
        return RecordingMediaValidator::isUsableOptionalMedia(path, MediaType::video);
    });
    ASSERT_TRUE(loaded) << loaded.error().description();
    EXPECT_NEAR(loaded->project.trimRange.end, kept, 0.05);
}

} // namespace
} // namespace pal
