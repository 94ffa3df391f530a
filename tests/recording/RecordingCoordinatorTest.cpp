#include "recording/CoordinatorFixture.h"

#include "project/EventJournal.h"
#include "project/JsonCoding.h"
#include "project/RecordingRecoveryManifest.h"
#include "recording/CaptureSourceRecord.h"
#include "recording/DefaultRecordingServices.h"
#include "support/FileSizeLimit.h"
#include "support/LogLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::CoordinatorFixture;
using testing::describe;
using State = RecordingLifecycleState;
using Issue = RecordingCompletionReport::Issue;

const State idle{State::Idle{}};
const State preparing{State::Preparing{}};
const State stopping{State::Stopping{}};
const State finalizing{State::Finalizing{}};
State countdown(int n) { return {State::Countdown{n}}; }
State recording(double elapsed) { return {State::Recording{elapsed}}; }
State paused(double elapsed) { return {State::Paused{elapsed}}; }
State failed(const char* message) { return {State::Failed{message}}; }

bool contains(const QStringList& lines, const QString& text)
{
    return std::ranges::any_of(lines, [&](const QString& line) { return line.contains(text); });
}

RecordingInputOptions withMicrophoneAndCamera()
{
    RecordingInputOptions inputs;
    inputs.microphone = true;
    inputs.microphoneDeviceID = "mic-1";
    inputs.cameraDeviceID = "cam-1";
    return inputs;
}

// --- Records ---------------------------------------------------------------------------------------

TEST(RecordingCoordinatorRecords, StatesAreEqualOnlyInTheSameCaseWithEqualPayloads)
{
    const RecordingCompletionReport lowDisk{{Issue::lowDisk}};
    const struct {
        State a;
        State b;
        bool equal;
    } cases[] = {
        {paused(1.5), paused(1.5), true},
        {recording(1.5), paused(1.5), false},
        {countdown(2), countdown(2), true},
        {countdown(2), countdown(1), false},
        {{State::Finished{"/p.pallastrome", std::nullopt}}, {State::Finished{"/p.pallastrome", RecordingCompletionReport{}}}, false},
        {{State::Finished{"/p.pallastrome", lowDisk}}, {State::Finished{"/p.pallastrome", lowDisk}}, true},
        {{State::Finished{"/p.pallastrome", lowDisk}}, {State::Finished{"/q.pallastrome", lowDisk}}, false},
        {failed("a"), failed("b"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.description() << " vs " << c.b.description();
}

TEST(RecordingCoordinatorRecords, IssuesReadBackOnlyFromTheirExactRawValues)
{
    for (const auto issue : allCases<Issue>())
        EXPECT_EQ(enumFromRawValue<Issue>(rawValue(issue)), issue);
    EXPECT_EQ(enumFromRawValue<Issue>("LowDisk"), std::nullopt);
    EXPECT_EQ(enumFromRawValue<Issue>("recoveredmedia"), std::nullopt);
}

TEST(RecordingCoordinatorRecords, PackageNamesUseTheLocalTimeInAsciiDigits)
{
    EXPECT_EQ(RecordingCoordinator::makePackageName(QDateTime(QDate(2026, 1, 1), QTime(9, 3, 4))),
              "Recording 2026-01-01 at 09.03.04");
    EXPECT_EQ(RecordingCoordinator::makePackageName(QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9))),
              "Recording 2025-03-07 at 14.05.09");
}

TEST(RecordingCoordinatorRecords, TheSourceRecordKeepsOnlyADevicesDescription)
{
    IOSDevice ipad{"udid-1", "Ann's iPad", DeviceClass::iPad, "iPad13,1", "iPad Air", "Sky Blue", DeviceConnectionType::usb};
    const auto device = captureSourceMetadata(CaptureSource{ipad});
    EXPECT_EQ(device.type, CaptureSourceMetadata::Kind::iosDevice);
    ASSERT_TRUE(device.device);
    EXPECT_EQ(device.device->deviceClass, "iPad");
    EXPECT_EQ(device.device->modelIdentifier, "iPad13,1");
    EXPECT_EQ(device.device->marketingName, "iPad Air");
    EXPECT_EQ(device.device->detectedColor, "Sky Blue");
    EXPECT_EQ(device.device->orientation, DeviceOrientationMode::portrait);

    const auto window = captureSourceMetadata(CaptureSource{WindowSource{7, "Notes", "Editor", std::nullopt, {}}});
    EXPECT_EQ(window.type, CaptureSourceMetadata::Kind::window);
    EXPECT_FALSE(window.device);
}

TEST(RecordingPointerArea, IsTheRecordedRectangleInPoints)
{
    ScreenContentSnapshot content;
    content.devicePixelRatio = 2.0;
    content.monitors = {MonitorSnapshot{"HDMI-1", true, PixelRect{0, 0, 3840, 2160}},
                        MonitorSnapshot{"DP-2", false, PixelRect{3840, 0, 2560, 1440}}};
    const SourceRect frame{10, 20, 300, 200};
    const struct {
        CaptureSource source;
        std::optional<SourceRect> area;
    } cases[] = {
        {CaptureSource{DisplaySource{displayIdentifier("DP-2"), 2560, 1440, "Display 2"}}, SourceRect{1920, 0, 1280, 720}},
        {CaptureSource{DisplaySource{displayIdentifier("VGA-9"), 1, 1, "Gone"}}, std::nullopt},
        {CaptureSource{WindowSource{5, "t", "a", std::nullopt, frame}}, frame},
        {CaptureSource{AreaSource{displayIdentifier("HDMI-1"), frame, "Display 1"}}, frame},
        {CaptureSource{IOSDevice{}}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pointerAreaFor(c.source, content), c.area) << c.source.id();
}

// --- Start -----------------------------------------------------------------------------------------

TEST(RecordingCoordinatorStart, ANewCoordinatorIsIdleAndHasTouchedNothing)
{
    CoordinatorFixture f;
    EXPECT_EQ(f.state(), idle);
    EXPECT_TRUE(f.coordinator->activeInputWarnings().empty());
    EXPECT_FALSE(f.coordinator->isTerminating());
    EXPECT_TRUE(f.coordinator->completionReport().issues.empty());
    EXPECT_FALSE(std::filesystem::exists(f.folder));
}

TEST(RecordingCoordinatorStart, CountsDownOneSecondAStepAndWaitsInTheLastForTheInputs)
{
    CoordinatorFixture f(3);
    f.prepareMicrophone = [](testing::FakeInput& mic) { mic.startGate = std::make_shared<testing::Gate>(); };
    RecordingInputOptions inputs;
    inputs.microphone = true;
    f.start(inputs, std::nullopt);
    EXPECT_EQ(f.takeStates(), (std::vector<State>{preparing, countdown(3)}));
    f.advance(990ms);
    EXPECT_EQ(f.state(), countdown(3));
    f.advance(10ms);
    EXPECT_EQ(f.state(), countdown(2));
    f.advance(2s);
    EXPECT_EQ(f.state(), countdown(1)) << "the countdown has run out, the microphone is still starting";
    f.advance(5s);
    EXPECT_EQ(f.state(), countdown(1));
    EXPECT_FALSE(f.logged("screen.start"));

    f.microphone().startGate->open();
    f.settle();
    EXPECT_EQ(f.takeStates(), (std::vector<State>{countdown(2), countdown(1), recording(0)}));
    EXPECT_LT(f.logIndex("microphone.start"), f.logIndex("screen.start"));
    EXPECT_EQ(f.microphone().deviceID, std::nullopt) << "no device named: the default microphone";
    EXPECT_EQ(f.microphone().outputPath.filename(), "microphone.m4a");
}

TEST(RecordingCoordinatorStart, NoCountdownForZeroOrLessButTheInputsAreStillAwaited)
{
    for (const int seconds : {0, -2}) {
        CoordinatorFixture f(3);
        f.prepareCamera = [](testing::FakeInput& camera) { camera.startGate = std::make_shared<testing::Gate>(); };
        RecordingInputOptions inputs;
        inputs.cameraDeviceID = "cam-1";
        f.start(inputs, seconds);
        EXPECT_EQ(f.state(), preparing) << seconds;
        EXPECT_FALSE(f.logged("screen.start"));
        f.camera().startGate->open();
        f.settle();
        EXPECT_EQ(f.takeStates(), (std::vector<State>{preparing, recording(0)})) << seconds;
        EXPECT_EQ(f.camera().deviceID, "cam-1");
        EXPECT_EQ(f.camera().outputPath.filename(), "camera.mov");
    }
}

TEST(RecordingCoordinatorStart, NeedsFiveHundredMebibytesFreeWhenTheFreeSpaceIsKnown)
{
    const struct {
        std::optional<std::int64_t> free;
        bool starts;
    } cases[] = {
        {524'288'000, true},
        {524'287'999, false},
        {0, false},
        {std::nullopt, true},
    };
    for (const auto& c : cases) {
        CoordinatorFixture f;
        f.freeSpace = c.free;
        testing::LogLines logs;
        f.start();
        const auto label = c.free ? std::to_string(*c.free) : "unknown";
        if (c.starts) {
            EXPECT_EQ(f.state(), recording(0)) << label;
            EXPECT_EQ(f.packages().size(), 1u) << label;
            EXPECT_EQ(f.recovery->active.size(), 1u) << "registered while recording";
            continue;
        }
        EXPECT_EQ(f.state(), failed(RecordingCoordinator::notEnoughDiskSpaceMessage)) << label;
        EXPECT_TRUE(f.packages().empty()) << label;
        EXPECT_TRUE(f.recovery->active.empty()) << label;
        EXPECT_FALSE(f.coordinator->packageURL());
        EXPECT_FALSE(f.logged("screen.start"));
        EXPECT_TRUE(contains(logs.lines(), QString("Insufficient disk space to start recording: %1 bytes available").arg(*c.free)));
    }
}

TEST(RecordingCoordinatorStart, WritesThePackageAndItsRecoveryManifestBeforeCapturing)
{
    const IOSDevice phone{"udid-9", "Ann's iPhone", DeviceClass::iPhone, "iPhone15,2", "iPhone 14 Pro", std::nullopt,
                          DeviceConnectionType::usb};
    const struct {
        CaptureSource source;
        RecordingInputOptions inputs;
        RecordingRecoveryManifest expected;
    } cases[] = {
        {CaptureSource{DisplaySource{1, 1920, 1080, "Display 1"}},
         RecordingInputOptions{true, {}, true, std::nullopt, true, "cam-1"},
         RecordingRecoveryManifest{{}, 30, CaptureSourceMetadata{}, true, true, true, false}},
        {CaptureSource{phone}, RecordingInputOptions{true, {}, false, std::nullopt, true, std::nullopt},
         RecordingRecoveryManifest{{}, 30, captureSourceMetadata(CaptureSource{phone}), true, false, false, true}},
    };
    for (const auto& c : cases) {
        CoordinatorFixture f;
        f.start(c.inputs, 0, c.source);
        ASSERT_EQ(f.packages().size(), 1u);
        const auto package = f.packages().front();
        EXPECT_EQ(package.filename(), "Recording 2026-01-01 at 09.03.04.pallastrome");
        std::ifstream file(package / "recovery.json");
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        const auto manifest = decodeJsonText<RecordingRecoveryManifest>(text);
        ASSERT_TRUE(manifest);
        auto expected = c.expected;
        expected.createdAt = Timestamp(std::chrono::seconds(f.wallClock.toSecsSinceEpoch()));
        EXPECT_EQ(*manifest, expected);
    }
}

TEST(RecordingCoordinatorStart, ASecondStartInTheSameSecondGetsItsOwnPackage)
{
    CoordinatorFixture f;
    f.startRecording();
    f.stop();
    ASSERT_TRUE(f.state().is<State::Finished>()) << f.state().description();
    f.coordinator->resetAfterCompletion();
    f.start();
    std::vector<std::string> names;
    for (const auto& package : f.packages())
        names.push_back(package.filename().string());
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::string>{"Recording 2026-01-01 at 09.03.04 2.pallastrome",
                                               "Recording 2026-01-01 at 09.03.04.pallastrome"}));
}

TEST(RecordingCoordinatorStart, SystemAudioSelectionFollowsTheChosenApplications)
{
    const struct {
        RecordingInputOptions inputs;
        SystemAudioSelection selection;
    } cases[] = {
        {RecordingInputOptions{false, {"a.app"}, false, std::nullopt, false, std::nullopt}, SystemAudioOff{}},
        {RecordingInputOptions{true, {}, false, std::nullopt, false, std::nullopt}, SystemAudioAllApplications{}},
        {RecordingInputOptions{true, {"b.app", "a.app"}, false, std::nullopt, false, std::nullopt},
         SystemAudioSelectedApplications{{"a.app", "b.app"}}},
    };
    for (const auto& c : cases) {
        CoordinatorFixture f;
        f.start(c.inputs);
        ASSERT_EQ(f.configurations.size(), 1u);
        EXPECT_EQ(f.configurations.front().systemAudioSelection, c.selection);
        EXPECT_EQ(f.configurations.front().frameRate, 30);
    }
}

TEST(RecordingCoordinatorStart, AnInputThatFailsToStartIsDroppedWithoutAnIssueOrWarning)
{
    for (const bool microphoneFails : {true, false}) {
        CoordinatorFixture f;
        const auto fail = [](testing::FakeInput& input) { input.startResult = std::unexpected(CaptureInputError{"no device"}); };
        (microphoneFails ? f.prepareMicrophone : f.prepareCamera) = fail;
        testing::LogLines logs;
        f.startRecording(withMicrophoneAndCamera());
        EXPECT_TRUE(f.state().is<State::Recording>());
        auto& failedInput = microphoneFails ? f.microphone() : f.camera();
        auto& workingInput = microphoneFails ? f.camera() : f.microphone();
        EXPECT_EQ(failedInput.cancels, 1);
        EXPECT_FALSE(failedInput.origin) << "a dropped input gets no origin";
        EXPECT_EQ(workingInput.origin, f.now());
        EXPECT_TRUE(f.coordinator->activeInputWarnings().empty());
        EXPECT_TRUE(f.coordinator->completionReport().issues.empty());
        EXPECT_TRUE(contains(logs.lines(), microphoneFails ? "Microphone capture failed to start, continuing without it: no device"
                                                           : "Camera capture failed to start, continuing without it: no device"));
        f.stop();
        EXPECT_EQ(failedInput.stops, 0) << "nothing of it is finished at stop";
        EXPECT_EQ(workingInput.stops, 1);
        EXPECT_EQ(f.state(), (State{State::Finished{*f.coordinator->packageURL(), std::nullopt}}));
    }
}

TEST(RecordingCoordinatorStart, FailuresEndInTheirMessageAndLeaveNoPackage)
{
    const IOSDevice phone{"udid-9", "Ann's iPhone", DeviceClass::iPhone, std::nullopt, std::nullopt, std::nullopt,
                          DeviceConnectionType::usb};
    const struct {
        const char* name;
        CaptureSource source;
        PrimarySessionStartError error;
        const char* message;
        const char* logLine;
    } cases[] = {
        {"screen", CaptureSource{DisplaySource{1, 1920, 1080, "Display 1"}}, {"The screen capture couldn't start: BadAccess", false},
         "Couldn't start recording: The screen capture couldn't start: BadAccess",
         "Failed to start screen capture: The screen capture couldn't start: BadAccess"},
        {"window closed", CaptureSource{WindowSource{77, "Notes", "Notes", std::nullopt, {}}}, {"gone", false, true},
         RecordingCoordinator::windowGoneMessage, "Failed to start screen capture: gone"},
        {"display unplugged", CaptureSource{DisplaySource{1, 1920, 1080, "Display 1"}}, {"gone", false, true},
         RecordingCoordinator::displayGoneMessage, "Failed to start screen capture: gone"},
        {"area off its display", CaptureSource{AreaSource{1, {0, 0, 100, 100}, "Display 1"}}, {"gone", false, true},
         RecordingCoordinator::areaGoneMessage, "Failed to start screen capture: gone"},
        {"device mirroring", CaptureSource{phone}, {"no mirroring", true}, RecordingCoordinator::deviceScreenUnavailableMessage,
         "Failed to start iOS device capture: no mirroring"},
        {"device", CaptureSource{phone}, {"did not start", false}, RecordingCoordinator::deviceCaptureFailedMessage,
         "Failed to start iOS device capture: did not start"},
    };
    for (const auto& c : cases) {
        CoordinatorFixture f;
        f.prepareSession = [&](testing::FakeSession& s) { s.startResult = std::unexpected(c.error); };
        testing::LogLines logs;
        RecordingInputOptions inputs = withMicrophoneAndCamera();
        inputs.keyboardEvents = true;
        f.start(inputs, 0, c.source);
        EXPECT_EQ(f.state(), failed(c.message)) << c.name << ": " << f.state().description();
        EXPECT_TRUE(f.session().cancelled) << c.name;
        EXPECT_EQ(f.microphone().cancels, 1) << c.name;
        EXPECT_EQ(f.camera().cancels, 1) << c.name;
        EXPECT_TRUE(f.packages().empty()) << c.name;
        EXPECT_TRUE(f.recovery->active.empty()) << c.name;
        EXPECT_FALSE(f.coordinator->packageURL()) << c.name;
        EXPECT_TRUE(contains(logs.lines(), c.logLine)) << c.name;
        // Key presses are recorded for screens only, and a failed start leaves no monitor behind.
        EXPECT_EQ(f.keyMonitorsMade, c.source.kind() == CaptureSourceKind::iosDevice ? 0 : 1) << c.name;
    }
}

TEST(RecordingCoordinatorStart, AFolderThatCannotBeMadeFailsBeforeAnythingStarts)
{
    // Under a file; and on a volume with no storage of its own, whose free space of 0 is no full disk.
    for (const char* under : {"file", "/proc"}) {
        SCOPED_TRACE(under);
        CoordinatorFixture f;
        const auto blocker = std::string_view(under) == "file" ? f.folder.parent_path() / "file" : std::filesystem::path(under);
        if (std::string_view(under) == "file")
            std::ofstream(blocker) << "not a folder";
        f.run(f.coordinator->startRecording(CaptureSource{DisplaySource{1, 1, 1, "D"}}, 30, withMicrophoneAndCamera(),
                                            blocker / "Recordings", 0, false));
        EXPECT_EQ(f.state(), failed(RecordingCoordinator::folderCreationFailedMessage));
        EXPECT_TRUE(f.microphones.empty());
        EXPECT_TRUE(f.sessions.empty());
    }
}

TEST(RecordingCoordinatorStart, AStartThatFailsBeforeItsPackageExistsLeavesNoEarlierPackageToActOn)
{
    CoordinatorFixture f;
    // An earlier recording whose package was kept for recovery.
    f.finalization->outcome = std::unexpected(
        RecordingFinalizationError{RecordingFinalizationError::Kind::failed, "The media file is missing."});
    f.startRecording();
    f.stop();
    ASSERT_EQ(f.state(), failed(RecordingCoordinator::finalizationFailedMessage));
    f.coordinator->resetAfterCompletion();

    // The recordings folder can't be made this time.
    const auto blocker = f.folder.parent_path() / "file";
    std::ofstream(blocker) << "not a folder";
    f.run(f.coordinator->startRecording(CaptureSource{DisplaySource{1, 1, 1, "D"}}, 30, {}, blocker / "Recordings", 0, false));
    ASSERT_EQ(f.state(), failed(RecordingCoordinator::folderCreationFailedMessage));
    EXPECT_FALSE(f.coordinator->packageURL()) << "nothing to show in the file manager";
    f.recovery->recoverResult = true;
    EXPECT_FALSE(QCoro::waitFor(f.coordinator->retryRecovery()));
    EXPECT_TRUE(f.recovery->recovered.empty()) << "the earlier package was not touched";
    EXPECT_EQ(f.state(), failed(RecordingCoordinator::folderCreationFailedMessage));
    EXPECT_TRUE(QCoro::waitFor(f.coordinator->finishForTermination())) << "quitting doesn't ask about the earlier package";
}

TEST(RecordingCoordinatorStart, AManifestThatCannotBeWrittenFailsAndRemovesThePackage)
{
    CoordinatorFixture f;
    // Everything up to the manifest happens before the start's first wait, so it runs in the child.
    EXPECT_TRUE(test::passesWithFileSizeLimit(0, [&] {
        auto starting = f.coordinator->startRecording(CaptureSource{DisplaySource{1, 1, 1, "D"}}, 30, {}, f.folder, 0, false);
        return f.state() == failed(RecordingCoordinator::manifestFailedMessage) && f.packages().empty()
            && !f.coordinator->packageURL();
    }));
}

TEST(RecordingCoordinatorStart, ASecondStartWhilePreparingOnlyLogs)
{
    CoordinatorFixture f;
    f.prepareMicrophone = [](testing::FakeInput& mic) { mic.startGate = std::make_shared<testing::Gate>(); };
    RecordingInputOptions inputs;
    inputs.microphone = true;
    f.start(inputs);
    ASSERT_EQ(f.state(), preparing);
    testing::LogLines logs;
    f.start();
    EXPECT_EQ(f.state(), preparing);
    EXPECT_EQ(f.packages().size(), 1u);
    EXPECT_TRUE(contains(logs.lines(), "startRecording called while not idle: preparing"));
    f.microphone().startGate->open();
    f.settle();
    EXPECT_EQ(f.state(), recording(0));
    EXPECT_EQ(f.sessions.size(), 1u);
}

TEST(RecordingCoordinatorStart, ADiscardDuringTheCountdownEndsTheStartQuietly)
{
    CoordinatorFixture f(3);
    f.prepareMicrophone = [](testing::FakeInput& mic) { mic.startGate = std::make_shared<testing::Gate>(); };
    f.start(withMicrophoneAndCamera(), std::nullopt);
    f.advance(1500ms);
    ASSERT_EQ(f.state(), countdown(2));
    const auto package = *f.coordinator->packageURL();
    f.takeStates();

    f.discard();
    EXPECT_EQ(f.takeStates(), (std::vector<State>{stopping, idle}));
    EXPECT_TRUE(f.running.front().isReady()) << "the start has returned";
    EXPECT_FALSE(std::filesystem::exists(package));
    EXPECT_TRUE(f.recovery->active.empty());
    EXPECT_GE(f.microphone().cancels, 1);
    EXPECT_GE(f.camera().cancels, 1);
    f.advance(5s);
    EXPECT_EQ(f.state(), idle) << "nothing of the start comes back";
    EXPECT_TRUE(f.sessions.empty());
}

TEST(RecordingCoordinatorStart, AStartOvertakenWhileTheSessionStartsEndsWhatItMade)
{
    CoordinatorFixture f;
    f.prepareSession = [](testing::FakeSession& s) { s.startGate = std::make_shared<testing::Gate>(); };
    f.start();
    ASSERT_EQ(f.state(), preparing);
    const auto package = *f.coordinator->packageURL();
    f.discard();
    EXPECT_EQ(f.state(), idle);
    EXPECT_FALSE(std::filesystem::exists(package));

    f.session().startGate->open(); // the session reports that it started after all
    f.settle();
    EXPECT_EQ(f.state(), idle);
    EXPECT_TRUE(f.running.front().isReady());
    EXPECT_TRUE(f.session().cancelled);
    EXPECT_FALSE(std::filesystem::exists(package));
}

// --- Running ---------------------------------------------------------------------------------------

TEST(RecordingCoordinatorRunning, PausedTimeIsLeftOutOfTheElapsedTimeAndTheFlags)
{
    CoordinatorFixture f;
    f.start();
    f.coordinator->addRecordingFlag();
    f.coordinator->pauseRecording(); // before the first frame: elapsed 0, the pause still counts
    EXPECT_EQ(f.state(), paused(0));
    f.advance(500ms);
    f.coordinator->resumeRecording();
    EXPECT_EQ(f.state(), recording(0));

    // The first frame comes on a capture thread, timed on the recording's clock.
    const auto origin = *f.coordinator->timelineClock()->mapped(f.now());
    std::thread([&] { f.session().onFirstFrame()(origin); }).join();
    f.settle();
    f.advance(1500ms);
    EXPECT_EQ(f.state(), recording(1.5));

    f.coordinator->pauseRecording();
    EXPECT_EQ(f.state(), paused(1.5));
    EXPECT_EQ(f.session().pauses, 2);
    f.advance(1s);
    EXPECT_EQ(f.state(), paused(1.5)) << "the timer publishes nothing while paused";
    f.coordinator->addRecordingFlag();
    f.coordinator->addRecordingFlag();
    f.coordinator->pauseRecording();
    f.coordinator->resumeRecording();
    EXPECT_EQ(f.state(), recording(1.5));
    f.advance(400ms);
    EXPECT_EQ(f.state(), recording(1.9));
    f.coordinator->addRecordingFlag();
    f.coordinator->resumeRecording(); // not paused: nothing

    std::vector<double> times;
    for (const auto& flag : f.coordinator->pendingFlags())
        times.push_back(flag.timestamp);
    EXPECT_EQ(times, (std::vector<double>{0, 1.5, 1.5, 1.9}));

    f.stop();
    ASSERT_EQ(f.finalization->snapshots.size(), 1u);
    EXPECT_EQ(f.finalization->snapshots.front().recordingFlags, f.coordinator->pendingFlags());
}

TEST(RecordingCoordinatorRunning, FlagsAndPausesOutsideARecordingAreIgnored)
{
    CoordinatorFixture f(3);
    f.coordinator->addRecordingFlag();
    f.coordinator->pauseRecording();
    f.start({}, std::nullopt);
    f.coordinator->addRecordingFlag();
    f.coordinator->pauseRecording();
    EXPECT_EQ(f.state(), countdown(3));
    f.coordinator->resetAfterCompletion();
    EXPECT_EQ(f.state(), countdown(3));
    EXPECT_TRUE(f.coordinator->pendingFlags().empty());
}

TEST(RecordingCoordinatorRunning, TheDiskMonitorStopsBelowTheThresholdOnlyWhileRecording)
{
    CoordinatorFixture f;
    f.startRecording();
    testing::LogLines logs;
    f.freeSpace = RecordingCoordinator::defaultLowDiskThreshold; // equal passes
    f.advance(4s);
    EXPECT_TRUE(f.state().is<State::Recording>());

    f.freeSpace.reset(); // unknown: logged each period, never a stop
    f.advance(4s);
    EXPECT_TRUE(f.state().is<State::Recording>());
    EXPECT_EQ(logs.lines().count("Disk capacity unavailable during recording; continuing capture"), 2);

    f.coordinator->pauseRecording();
    f.freeSpace = 0;
    f.advance(6s);
    EXPECT_TRUE(f.state().is<State::Paused>()) << "a paused recording is not examined";
    f.coordinator->resumeRecording();
    f.freeSpace = RecordingCoordinator::defaultLowDiskThreshold - 1;
    f.advance(1990ms);
    EXPECT_TRUE(f.state().is<State::Recording>());
    f.advance(10ms);
    EXPECT_TRUE(f.state().is<State::Finished>()) << f.state().description();
    EXPECT_EQ(f.state().as<State::Finished>()->report, RecordingCompletionReport{{Issue::lowDisk}});
    EXPECT_TRUE(contains(logs.lines(), "Free disk space fell below recording threshold (262143999 bytes); finalizing current media"));
}

TEST(RecordingCoordinatorRunning, AnUnexpectedEndOfTheSourceStopsOnlyARunningRecording)
{
    CoordinatorFixture f;
    f.startRecording();
    f.coordinator->pauseRecording();
    f.session().onUnexpectedStop()(PrimaryVideoError{"window closed"});
    f.settle();
    EXPECT_TRUE(f.state().is<State::Paused>());
    EXPECT_TRUE(f.coordinator->completionReport().issues.empty());

    f.coordinator->resumeRecording();
    testing::LogLines logs;
    std::thread([&] { f.session().onUnexpectedStop()(PrimaryVideoError{"window closed"}); }).join();
    f.settle();
    ASSERT_TRUE(f.state().is<State::Finished>()) << f.state().description();
    EXPECT_EQ(f.state().as<State::Finished>()->report, RecordingCompletionReport{{Issue::sourceInterrupted}});
    EXPECT_TRUE(contains(logs.lines(), "Recording stopped unexpectedly: window closed"));
}

TEST(RecordingCoordinatorRunning, FilesThatRanOutOfRoomEndTheRecordingAsALowDiskDoesAndAFailureSaysTheDiskIsFull)
{
    for (const bool finalizes : {true, false}) {
        SCOPED_TRACE(finalizes);
        CoordinatorFixture f;
        f.startRecording();
        if (!finalizes)
            f.finalization->outcome = std::unexpected(RecordingFinalizationError{RecordingFinalizationError::Kind::failed, "No space"});
        f.session().stopResult.screenMovieError = PrimaryVideoError{"The disk is full", true};
        std::thread([&] { f.session().onUnexpectedStop()(PrimaryVideoError{"The disk is full", true}); }).join();
        f.settle();
        if (finalizes) {
            ASSERT_TRUE(f.state().is<State::Finished>()) << f.state().description();
            EXPECT_EQ(f.state().as<State::Finished>()->report, RecordingCompletionReport{{Issue::lowDisk}});
        } else {
            EXPECT_EQ(f.state(), failed(RecordingCoordinator::diskFullMessage));
            EXPECT_TRUE(f.coordinator->packageURL().has_value()) << "the files are kept for recovery";
        }
    }
}

TEST(RecordingCoordinatorRunning, AnInputLostWhileRecordingIsDroppedWithAWarningAndItsFileClosed)
{
    CoordinatorFixture f;
    f.startRecording(withMicrophoneAndCamera());
    const auto earlierMicrophone = f.microphone().onRuntimeError();

    f.coordinator->pauseRecording();
    f.microphone().failWhileRunning("unplugged");
    f.settle();
    EXPECT_TRUE(f.coordinator->activeInputWarnings().empty()) << "ignored while paused";
    f.coordinator->resumeRecording();

    testing::LogLines logs;
    std::thread([&] { f.microphone().failWhileRunning("unplugged"); }).join();
    f.settle();
    EXPECT_EQ(f.coordinator->activeInputWarnings(), std::set<Issue>{Issue::microphoneInterrupted});
    EXPECT_EQ(f.microphone().stops, 1) << "its file is closed at once";
    f.microphone().failWhileRunning("again");
    f.settle();
    EXPECT_EQ(f.microphone().stops, 1) << "a second report of a dropped microphone changes nothing";
    EXPECT_TRUE(contains(logs.lines(), "Microphone disconnected; continuing primary recording: unplugged"));

    f.camera().stopResult = std::unexpected(CaptureInputError{"device gone"});
    f.camera().failWhileRunning("unplugged");
    f.settle();
    EXPECT_EQ(f.coordinator->activeInputWarnings(), (std::set<Issue>{Issue::microphoneInterrupted, Issue::cameraInterrupted}));
    EXPECT_TRUE(contains(logs.lines(), "Failed to finalize interrupted camera: device gone"));
    EXPECT_TRUE(f.state().is<State::Recording>());

    f.stop();
    EXPECT_EQ(f.microphone().stops, 1) << "the stop does not close it again";
    ASSERT_TRUE(f.state().is<State::Finished>());
    EXPECT_EQ(f.state().as<State::Finished>()->report,
              (RecordingCompletionReport{{Issue::microphoneInterrupted, Issue::cameraInterrupted}}));
    EXPECT_EQ(f.coordinator->activeInputWarnings().size(), 2u) << "kept until the next start";

    // A report from the earlier recording's microphone reaches a later recording: ignored.
    f.coordinator->resetAfterCompletion();
    f.startRecording(withMicrophoneAndCamera());
    EXPECT_TRUE(f.coordinator->activeInputWarnings().empty());
    earlierMicrophone(CaptureInputError{"late"});
    f.settle();
    EXPECT_TRUE(f.coordinator->activeInputWarnings().empty());
}

TEST(RecordingCoordinatorRunning, KeyPressesReachThePackagesJournalWhileRecording)
{
    CoordinatorFixture f;
    RecordingInputOptions inputs;
    inputs.keyboardEvents = true;
    f.startRecording(inputs);
    const auto package = *f.coordinator->packageURL();
    const auto journal = package / keyboardEventsJournalFileName;
    ASSERT_TRUE(f.pressKey);
    f.advance(100ms);
    f.pressKey(KeyPress{38, 'a', "a", 0, false});
    f.pressKey(KeyPress{39, 'b', "b", 8, false});
    // Read while the recording runs, as recovery would after a crash.
    const auto journalled = readKeyboardEventsJournal(journal);
    ASSERT_TRUE(journalled) << journalled.error().description();
    ASSERT_EQ(journalled->size(), 2u);
    EXPECT_EQ(journalled->front().keyLabel, "A");
    EXPECT_NEAR(journalled->front().timestamp, 0.1, 1e-9);
    EXPECT_EQ(std::filesystem::status(journal).permissions() & std::filesystem::perms::group_read,
              std::filesystem::perms::none);

    f.pressKey(KeyPress{40, 'c', "c", 0, false});
    f.stop();
    ASSERT_TRUE(f.waitUntil([&] { return f.state().is<State::Finished>(); })) << f.state().description();
    ASSERT_EQ(f.finalization->snapshots.size(), 1u);
    EXPECT_EQ(f.finalization->snapshots.front().keyboardEvents, readKeyboardEventsJournal(journal).value())
        << "the journal holds what finalization is handed";
}

// --- Stop ------------------------------------------------------------------------------------------

TEST(RecordingCoordinatorStop, ClosesTheEnginesInOrderAndHandsTheirOutcomeToFinalization)
{
    const struct {
        const char* name;
        bool microphoneFails;
        bool cameraFails;
        PrimaryVideoStopResult stopResult;
        std::optional<RecordingCompletionReport> report;
    } cases[] = {
        {"clean", false, false, {}, std::nullopt},
        {"microphone", true, false, {}, RecordingCompletionReport{{Issue::microphoneInterrupted}}},
        {"camera", false, true, {}, RecordingCompletionReport{{Issue::cameraInterrupted}}},
        {"movie", false, false, {PrimaryVideoError{"x"}, std::nullopt}, std::nullopt},
    };
    for (const auto& c : cases) {
        CoordinatorFixture f;
        f.prepareSession = [&](testing::FakeSession& s) {
            s.stopGate = std::make_shared<testing::Gate>();
            s.stopResult = c.stopResult;
        };
        f.prepareMicrophone = [&](testing::FakeInput& mic) {
            if (c.microphoneFails)
                mic.stopResult = std::unexpected(CaptureInputError{"disk full"});
        };
        f.prepareCamera = [&](testing::FakeInput& camera) {
            if (c.cameraFails)
                camera.stopResult = std::unexpected(CaptureInputError{"disk full"});
        };
        testing::LogLines logs;
        f.startRecording(withMicrophoneAndCamera());
        f.advance(1s);
        f.coordinator->addRecordingFlag();
        const auto package = *f.coordinator->packageURL();
        f.takeStates();

        const HostTime stoppedAt = f.now();
        f.stop();
        EXPECT_EQ(f.state(), stopping) << c.name;
        EXPECT_FALSE(f.logged("microphone.stop")) << "nothing else closes before the movie is finished";
        f.advance(700ms); // the movie takes a while to finish
        f.session().stopGate->open();
        f.settle();
        EXPECT_LT(f.logIndex("screen.stopped"), f.logIndex("microphone.stop")) << c.name;
        EXPECT_LT(f.logIndex("microphone.stop"), f.logIndex("camera.stop")) << c.name;
        EXPECT_LT(f.logIndex("camera.stop"), f.logIndex("finalize")) << c.name;
        // Closed later, the inputs still end where the recording did.
        EXPECT_EQ(f.microphone().stoppedAt, stoppedAt) << c.name;
        EXPECT_EQ(f.camera().stoppedAt, stoppedAt) << c.name;

        ASSERT_EQ(f.finalization->snapshots.size(), 1u) << c.name;
        const auto& snapshot = f.finalization->snapshots.front();
        EXPECT_EQ(snapshot.packageURL, package);
        EXPECT_EQ(snapshot.frameRate, 30);
        EXPECT_EQ(snapshot.captureSource, CaptureSourceMetadata{});
        EXPECT_EQ(snapshot.recordingFlags.size(), 1u);
        EXPECT_EQ(snapshot.primaryVideoHadFinalizationError, c.stopResult.screenMovieError.has_value()) << c.name;
        EXPECT_FALSE(snapshot.systemAudioHadFinalizationError);
        EXPECT_TRUE(snapshot.keyboardEvents.empty());
        EXPECT_TRUE(contains(logs.lines(), "Keyboard capture stopped with 0 event(s)"));

        EXPECT_EQ(f.takeStates(), (std::vector<State>{stopping, finalizing, {State::Finished{package, c.report}}})) << c.name;
        EXPECT_TRUE(f.recovery->active.empty()) << "open to recovery again";
        EXPECT_EQ(f.coordinator->packageURL(), package) << "kept after the stop";
    }
}

TEST(RecordingCoordinatorStop, AStopWhilePausedResumesFirstSoThePauseIsLeftOut)
{
    CoordinatorFixture f;
    f.startRecording();
    const auto origin = f.now();
    f.advance(1s);
    f.coordinator->pauseRecording();
    f.advance(3s);
    f.takeStates();
    f.stop();
    EXPECT_EQ(f.session().resumes, 1);
    const auto states = f.takeStates();
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[0], recording(1.0)) << describe(states);
    EXPECT_EQ(states[1], stopping) << describe(states);
    EXPECT_DOUBLE_EQ(f.coordinator->timelineClock()->elapsed(origin, f.now()), 1.0) << "the 3 s pause is closed in the clock";
}

TEST(RecordingCoordinatorStop, PicturesTheMovieLeftOutAreCountedInTheLogAndTheCompletionReport)
{
    for (const std::int64_t dropped : {std::int64_t(0), std::int64_t(25)}) {
        CoordinatorFixture f;
        f.prepareSession = [dropped](testing::FakeSession& session) { session.stopResult.droppedPictures = dropped; };
        f.startRecording();
        testing::LogLines logs;
        f.stop();
        ASSERT_TRUE(f.waitUntil([&] { return f.state().is<State::Finished>(); })) << f.state().description();
        const auto& finished = *f.state().as<State::Finished>();
        const bool logged = logs.lines().contains("Recording finished with 25 picture(s) dropped");
        if (dropped == 0) {
            EXPECT_EQ(finished.report, std::nullopt) << "a clean recording";
            EXPECT_FALSE(logged);
            continue;
        }
        ASSERT_TRUE(finished.report);
        EXPECT_EQ(finished.report->issues, std::set<Issue>{Issue::picturesDropped});
        EXPECT_EQ(finished.report->droppedPictures, 25);
        EXPECT_TRUE(logged) << logs.lines().join('\n').toStdString();
    }
}

TEST(RecordingCoordinatorStop, StopsOutsideARunningRecordingDoNothing)
{
    CoordinatorFixture f(3);
    f.stop();
    f.start({}, std::nullopt);
    f.stop();
    EXPECT_EQ(f.state(), countdown(3));
    f.advance(3s);
    EXPECT_EQ(f.state(), recording(0));
    EXPECT_TRUE(f.finalization->snapshots.empty());
}

TEST(RecordingCoordinatorStop, AFailedFinalizationKeepsThePackageForQuitAndRetry)
{
    CoordinatorFixture f;
    f.finalization->outcome = std::unexpected(
        RecordingFinalizationError{RecordingFinalizationError::Kind::failed, "The media file is missing."});
    f.startRecording();
    const auto package = *f.coordinator->packageURL();
    testing::LogLines logs;
    f.stop();
    EXPECT_EQ(f.state(), failed(RecordingCoordinator::finalizationFailedMessage));
    EXPECT_TRUE(std::filesystem::exists(package / "recovery.json"));
    EXPECT_TRUE(f.recovery->active.empty());
    EXPECT_TRUE(contains(logs.lines(), "Failed to finalize a valid project; preserving package: The media file is missing."));

    EXPECT_FALSE(QCoro::waitFor(f.coordinator->finishForTermination()));
    f.recovery->recoverResult = false;
    EXPECT_FALSE(QCoro::waitFor(f.coordinator->retryRecovery()));
    EXPECT_EQ(f.state(), failed(RecordingCoordinator::finalizationFailedMessage)) << "a failed retry changes nothing";
    f.recovery->recoverResult = true;
    EXPECT_TRUE(QCoro::waitFor(f.coordinator->retryRecovery()));
    EXPECT_EQ(f.recovery->recovered, (std::vector<std::filesystem::path>{package, package}));
    EXPECT_EQ(f.state(), (State{State::Finished{package, RecordingCompletionReport{{Issue::recoveredMedia}}}}));
    EXPECT_TRUE(QCoro::waitFor(f.coordinator->finishForTermination()));
}

TEST(RecordingCoordinatorStop, RetryWithoutAPackageAnswersFalse)
{
    CoordinatorFixture f;
    EXPECT_FALSE(QCoro::waitFor(f.coordinator->retryRecovery()));
    EXPECT_TRUE(f.recovery->recovered.empty());
    EXPECT_EQ(f.state(), idle);
}

// --- Discard and quit ------------------------------------------------------------------------------

TEST(RecordingCoordinatorDiscard, ADiscardDuringFinalizationWinsOverTheStop)
{
    CoordinatorFixture f;
    f.finalization->gate = std::make_shared<testing::Gate>();
    f.startRecording();
    const auto package = *f.coordinator->packageURL();
    f.stop();
    ASSERT_EQ(f.state(), finalizing);
    testing::LogLines logs;
    f.takeStates();
    f.discard();
    EXPECT_TRUE(f.finalization->sawCancellation);
    EXPECT_EQ(f.takeStates(), (std::vector<State>{stopping, idle}));
    EXPECT_TRUE(f.running[1].isReady()) << "the stop has returned without publishing";
    EXPECT_FALSE(std::filesystem::exists(package));
    EXPECT_TRUE(f.recovery->active.empty());
    EXPECT_FALSE(contains(logs.lines(), "finalization was cancelled"));
}

// A discard that comes while the stop is still finishing the movie must neither cancel what the stop
// is closing, nor delete the package under it, nor let the stop go on to finalize a deleted package.
TEST(RecordingCoordinatorDiscard, ADiscardDuringTheStopWaitsForTheFileBeingClosedThenDeletes)
{
    CoordinatorFixture f;
    f.prepareSession = [](testing::FakeSession& s) { s.stopGate = std::make_shared<testing::Gate>(); };
    f.startRecording(withMicrophoneAndCamera());
    const auto package = *f.coordinator->packageURL();
    f.stop();
    ASSERT_EQ(f.state(), stopping);
    f.takeStates();

    f.discard();
    EXPECT_FALSE(f.session().cancelled) << "the movie being finished is not also cancelled";
    EXPECT_EQ(f.microphone().cancels, 1) << "inputs the stop hasn't reached yet are cancelled";
    EXPECT_TRUE(std::filesystem::exists(package)) << "the movie is still being written";
    EXPECT_EQ(f.state(), stopping);

    f.session().stopGate->open();
    f.settle();
    EXPECT_TRUE(f.session().stopped);
    EXPECT_EQ(f.takeStates(), (std::vector<State>{stopping, idle}));
    EXPECT_FALSE(std::filesystem::exists(package));
    EXPECT_TRUE(f.finalization->snapshots.empty());
    EXPECT_EQ(f.microphone().stops, 0);
    EXPECT_EQ(f.camera().stops, 0);
    EXPECT_TRUE(f.running[1].isReady() && f.running[2].isReady());
}

TEST(RecordingCoordinatorDiscard, DiscardResetsFromEveryKindOfState)
{
    CoordinatorFixture f;
    EXPECT_TRUE(QCoro::waitFor(f.coordinator->finishForTermination()));
    ASSERT_TRUE(f.coordinator->isTerminating());
    f.takeStates();
    f.discard();
    EXPECT_EQ(f.takeStates(), (std::vector<State>{stopping, idle}));
    EXPECT_FALSE(f.coordinator->isTerminating());

    f.startRecording(withMicrophoneAndCamera());
    f.microphone().failWhileRunning("unplugged");
    f.settle();
    const auto recorded = *f.coordinator->packageURL();
    f.discard();
    EXPECT_EQ(f.state(), idle);
    EXPECT_TRUE(f.session().cancelled);
    EXPECT_EQ(f.camera().cancels, 1);
    EXPECT_EQ(f.camera().stops, 0) << "no file is finished";
    EXPECT_TRUE(f.coordinator->activeInputWarnings().empty());
    EXPECT_TRUE(f.coordinator->completionReport().issues.empty());
    EXPECT_FALSE(std::filesystem::exists(recorded));

    f.startRecording();
    f.stop();
    const auto finished = *f.coordinator->packageURL();
    ASSERT_TRUE(std::filesystem::exists(finished));
    f.discard();
    EXPECT_FALSE(std::filesystem::exists(finished)) << "discarding a finished recording deletes its package";
    EXPECT_FALSE(f.coordinator->packageURL());
}

TEST(RecordingCoordinatorDiscard, TheDiscardDeletesOnlyAPackageFolder)
{
    CoordinatorFixture f;
    f.startRecording();
    const auto package = *f.coordinator->packageURL();
    // The package has been replaced by a link to a folder that must survive.
    const auto elsewhere = f.folder.parent_path() / "keep";
    std::filesystem::create_directories(elsewhere);
    std::ofstream(elsewhere / "precious.txt") << "data";
    std::filesystem::remove_all(package);
    std::filesystem::create_directory_symlink(elsewhere, package);
    f.discard();
    EXPECT_EQ(f.state(), idle);
    EXPECT_TRUE(std::filesystem::exists(elsewhere / "precious.txt"));
}

TEST(RecordingCoordinatorQuit, AnswersWhetherTheApplicationMayQuit)
{
    {
        SCOPED_TRACE("during the countdown");
        CoordinatorFixture f(3);
        f.start({}, std::nullopt);
        f.advance(1s);
        const auto package = *f.coordinator->packageURL();
        EXPECT_TRUE(QCoro::waitFor(f.coordinator->finishForTermination()));
        EXPECT_EQ(f.state(), idle);
        EXPECT_TRUE(f.coordinator->isTerminating());
        EXPECT_FALSE(std::filesystem::exists(package));
    }
    {
        SCOPED_TRACE("while recording");
        CoordinatorFixture f;
        f.startRecording();
        EXPECT_TRUE(QCoro::waitFor(f.coordinator->finishForTermination()));
        EXPECT_TRUE(f.state().is<State::Finished>());
    }
    {
        SCOPED_TRACE("while finalizing: the answer waits for the worker");
        CoordinatorFixture f;
        f.finalization->gate = std::make_shared<testing::Gate>();
        f.startRecording();
        f.stop();
        ASSERT_EQ(f.state(), finalizing);
        std::optional<bool> answer;
        f.run([](RecordingCoordinator& c, std::optional<bool>& out) -> QCoro::Task<> {
            out = co_await c.finishForTermination();
        }(*f.coordinator, answer));
        f.advance(500ms);
        EXPECT_FALSE(answer);
        f.finalization->gate->open();
        f.advance(100ms);
        EXPECT_EQ(answer, true);
        EXPECT_TRUE(f.state().is<State::Finished>());
    }
    {
        SCOPED_TRACE("idle");
        CoordinatorFixture f;
        EXPECT_TRUE(QCoro::waitFor(f.coordinator->finishForTermination()));
    }
}

} // namespace
} // namespace pal
