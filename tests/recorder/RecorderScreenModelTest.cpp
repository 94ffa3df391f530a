#include "recorder/screen/RecorderScreenModel.h"

#include "appstate/AppNotifications.h"
#include "appstate/AppSettingsStore.h"
#include "appstate/RecentProjectsModel.h"
#include "capture/engines/CameraDeviceList.h"
#include "capture/engines/CameraPreviewController.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/FakeRecordingSession.h"
#include "recorder/RecordControlRules.h"
#include "recorder/RecorderTestModels.h"
#include "recorder/inputs/MicrophoneDeviceListModel.h"
#include "recorder/screen/CaptureDeviceWatcher.h"
#include "support/SyntheticCamera.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>

namespace pal::recorder_screen_model_test {
namespace {

namespace fs = std::filesystem;
using S = RecordingLifecycleState;
using Kind = CaptureSourceKind;

const std::uint32_t displayA = displayIdentifier("A");
const std::uint32_t displayB = displayIdentifier("B");

std::vector<AreaOverlayScreen> twoScreens()
{
    return {{nullptr, QRect(0, 0, 800, 600), 1.0, "A", displayA, QPointF(0, 0)},
            {nullptr, QRect(800, 0, 1024, 768), 1.0, "B", displayB, QPointF(800, 0)}};
}

DisplaySource display(std::uint32_t id) { return DisplaySource{id, 100, 100, "D" + std::to_string(id)}; }

TEST(PreferredDisplay, UnderThePointerElseTheSelectedOneElseTheFirst)
{
    const std::vector<DisplaySource> listed{display(displayA), display(displayB)};
    const std::optional<CaptureSource> selectedB = CaptureSource{display(displayB)};
    const std::optional<CaptureSource> unlisted = CaptureSource{display(99)};
    const std::optional<CaptureSource> window = CaptureSource{WindowSource{7, "Notes", "editor", {}, {}}};
    auto untied = twoScreens();
    untied[1].displayID.reset();
    struct Case {
        const char* what;
        QPoint pointer;
        std::vector<AreaOverlayScreen> screens;
        std::vector<DisplaySource> displays;
        std::optional<CaptureSource> selection;
        std::optional<std::uint32_t> expected;
    };
    const Case cases[] = {
        {"under the pointer", {900, 10}, twoScreens(), listed, std::nullopt, displayB},
        {"under the pointer beats the selection", {10, 10}, twoScreens(), listed, selectedB, displayA},
        {"outside every screen: the selection", {5000, 10}, twoScreens(), listed, selectedB, displayB},
        {"a right edge belongs to the next screen", {800, 10}, twoScreens(), listed, std::nullopt, displayB},
        {"screen without a display: the selection", {900, 10}, untied, listed, selectedB, displayB},
        {"selection no longer listed: the first", {5000, 10}, twoScreens(), listed, unlisted, displayA},
        {"selection of a window: the first", {5000, 10}, twoScreens(), listed, window, displayA},
        {"screen's display not listed: the first", {900, 10}, twoScreens(), {display(displayA)}, std::nullopt, displayA},
        {"nothing listed", {10, 10}, twoScreens(), {}, selectedB, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = preferredDisplay(c.pointer, c.screens, c.displays, c.selection);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.what;
    }
}

TEST(CountdownNote, TellsTheWaitOrThatItStartsAtOnce)
{
    EXPECT_EQ(countdownNote(5), "Recording starts after a 5-second countdown.");
    EXPECT_EQ(countdownNote(3), "Recording starts after a 3-second countdown.");
    EXPECT_EQ(countdownNote(0), "Recording starts immediately.");
}

class RecorderScreenModelTest : public ::testing::Test {
protected:
    RecorderScreenModelTest()
        : settingsFile(fs::path(dir.path().toStdString()) / "settings.json"), settings(settingsFile),
          recent(RecentProjectStore(settings, center)), appState(recent, false), appSettings(settings, folder()),
          permissions(probes.probes()), camera(std::make_shared<test::SyntheticCameraBackend>()),
          microphones([this] { return microphoneList; }), cameras(CameraDeviceProvider(camera)), preview(camera),
          areaSelection(twoScreens)
    {
        screen.content = ScreenContentSnapshot{{{"A", true, {0, 0, 800, 600}}, {"B", false, {800, 0, 1024, 768}}},
                                               {test::windowSnapshot(7, "editor", "Notes", {10, 10, 400, 300})},
                                               1.0};
        sources = test::sourceList(screen, externalDevices, settings);
        camera->options.width = 32;
        camera->options.height = 24;
        camera->listed = {{"cam-a", "Desk Camera", false}, {"cam-b", "Room Camera", false}};
        center.observe(AppNotifications::toggleRecordingRequested, &center, [this](const QVariantMap& userInfo) {
            const auto source = toggleRequestSource(userInfo);
            toggles.push_back(source ? source->id() : "none");
        });
    }
    ~RecorderScreenModelTest() override { preview.lifecycle().drain(); }

    std::string readWholeFileText() const
    {
        std::ifstream in(settingsFile, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder() const { return fs::path(dir.path().toStdString()) / "Recordings"; }

    std::unique_ptr<RecorderScreenModel> makeModel()
    {
        return std::make_unique<RecorderScreenModel>(RecorderScreenModel::Parts{
            appState, session, appSettings, permissions, *sources, microphones, cameras, preview, areaSelection, center,
            [this] { return pointer; }, twoScreens, {}});
    }

    // Every input remembered as on, with devices, as an earlier launch would have left them.
    void rememberEverything(const std::string& microphone, const std::string& cameraID)
    {
        (void)appSettings.setRemembersInputs(true);
        RecordingInputOptions options;
        options.systemAudio = options.microphone = options.keyboardEvents = true;
        options.microphoneDeviceID = microphone;
        (void)appSettings.saveRememberedInputs(options, true, cameraID);
    }

    QTemporaryDir dir;
    fs::path settingsFile;
    SettingsStore settings;
    NotificationCenter center;
    RecentProjectsModel recent;
    AppState appState;
    AppSettingsStore appSettings;
    test::ScriptedProbes probes;
    RecordingPermissions permissions;
    test::FakeRecordingSession session;
    test::ScriptedScreen screen;
    test::ScriptedExternalDevices externalDevices;
    std::unique_ptr<CaptureSourceListModel> sources;
    std::shared_ptr<test::SyntheticCameraBackend> camera;
    MicrophoneDeviceList microphoneList{{{"mic-a", "Headset"}, {"mic-b", "USB Microphone"}}, "mic-a"};
    MicrophoneDeviceListModel microphones;
    CameraDeviceListModel cameras;
    CameraPreviewController preview;
    AreaSelectionController areaSelection;
    QPoint pointer{900, 10};
    std::vector<std::string> toggles;
};

TEST_F(RecorderScreenModelTest, WithoutRememberingEveryInputStartsOffAndChangesWriteNothing)
{
    rememberEverything("mic-b", "cam-b");
    (void)appSettings.setRemembersInputs(false);
    const std::string before = readWholeFileText();
    auto model = makeModel();
    model->prepareOnAppear();
    EXPECT_TRUE(model->didLoadInputPreferences());
    EXPECT_EQ(model->inputOptions(), RecordingInputOptions{});
    EXPECT_FALSE(model->cameraEnabled());
    EXPECT_EQ(microphones.selectedDeviceID(), "mic-a"); // the list's own choice: the default
    EXPECT_EQ(cameras.selectedDeviceID(), "cam-a");

    RecordingInputOptions options;
    options.microphone = true;
    model->setInputOptions(options);
    model->setCameraEnabled(true);
    microphones.setSelectedDeviceID("mic-b");
    EXPECT_EQ(readWholeFileText(), before);
}

TEST_F(RecorderScreenModelTest, RememberedInputsComeBackAndTheConnectedDevicesAreChosenWhenListed)
{
    rememberEverything("mic-b", "cam-b");
    auto model = makeModel();
    model->prepareOnAppear();
    EXPECT_TRUE(model->inputOptions().systemAudio);
    EXPECT_TRUE(model->inputOptions().microphone);
    EXPECT_TRUE(model->inputOptions().keyboardEvents);
    EXPECT_TRUE(model->cameraEnabled());
    EXPECT_EQ(microphones.selectedDeviceID(), "mic-b");
    EXPECT_EQ(cameras.selectedDeviceID(), "cam-b");
    EXPECT_EQ(model->effectiveInputOptions().microphoneDeviceID, "mic-b");
    EXPECT_EQ(model->effectiveInputOptions().cameraDeviceID, "cam-b");

    // Camera off: the recording gets none, the remembered camera stays.
    model->setCameraEnabled(false);
    EXPECT_EQ(model->effectiveInputOptions().cameraDeviceID, std::nullopt);
    AppSettingsStore reread(settings, folder());
    EXPECT_FALSE(reread.rememberedCamera());
    EXPECT_EQ(reread.rememberedCameraDeviceID(), "cam-b");

    // A remembered microphone that isn't connected leaves the list's choice.
    rememberEverything("unplugged", "cam-b");
    MicrophoneDeviceListModel fresh([this] { return microphoneList; });
    RecorderScreenModel second(RecorderScreenModel::Parts{appState, session, appSettings, permissions, *sources, fresh,
                                                          cameras, preview, areaSelection, center, {}, twoScreens, {}});
    second.prepareOnAppear();
    EXPECT_EQ(fresh.selectedDeviceID(), "mic-a");
}

TEST_F(RecorderScreenModelTest, WaitingRequestsAreTakenOnceAndStartOnlyWhenIdleAndAllowed)
{
    struct Case {
        const char* what;
        Kind kind;
        S state;
        PermissionStatus screenRecording;
        RecorderPresentation presentation;
        std::vector<std::string> toggles; // what the record control is asked to toggle
        bool areaSelecting;
        std::optional<Kind> popover;
        int listings; // of the sources
    };
    const std::string idB = "display-" + std::to_string(displayB);
    using P = RecorderPresentation;
    const auto granted = PermissionStatus::granted;
    const Case cases[] = {
        {"display while idle: the one under the pointer", Kind::display, {S::Idle{}}, granted, P::full, {idB}, false, {}, 1},
        {"display while recording: only the kind", Kind::display, {S::Recording{3}}, granted, P::full, {}, false, {}, 0},
        {"display without permission: only the kind", Kind::display, {S::Idle{}}, PermissionStatus::denied, P::full, {}, false, {}, 0},
        {"area while idle: the selection starts", Kind::area, {S::Idle{}}, granted, P::full, {}, true, {}, 0},
        {"window while compact: its popover", Kind::window, {S::Idle{}}, granted, P::compact, {}, false, Kind::window, 1},
        {"window while full: only the kind and a listing", Kind::window, {S::Idle{}}, granted, P::full, {}, false, {}, 1},
        {"device while compact and recording: only the kind", Kind::iosDevice, {S::Paused{3}}, granted, P::compact, {}, false, {}, 0},
    };
    for (const Case& c : cases) {
        toggles.clear();
        screen.listings = 0;
        sources = test::sourceList(screen, externalDevices, settings);
        session.current = c.state;
        probes.answers[PermissionKind::screenRecording] = c.screenRecording;
        appState.setRecorderPresentation(c.presentation);
        auto model = makeModel();
        model->prepareOnAppear();

        appState.setPendingRecordingRequest(c.kind);
        EXPECT_EQ(appState.pendingRecordingRequest(), std::nullopt) << c.what;
        EXPECT_EQ(model->sourceKind(), c.kind) << c.what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return screen.listings == c.listings; }, 30000))
            << c.what << ": " << screen.listings << " listings";
        // The listing runs on the pool: what the request does with it is done once the list has loaded.
        ASSERT_TRUE(QTest::qWaitFor([&] { return sources->loadState().kind != CaptureSourceLoadState::Kind::loading; },
                                    30000))
            << c.what;
        QTest::qWait(20);
        EXPECT_EQ(toggles, c.toggles) << c.what;
        EXPECT_EQ(areaSelection.isSelecting(), c.areaSelecting) << c.what;
        EXPECT_EQ(model->compactSourcePickerKind(), c.popover) << c.what;
        if (c.areaSelecting) {
            areaSelection.finishAreaSelection(QRectF(10, 20, 300, 200), 0);
            ASSERT_EQ(toggles.size(), 1u) << c.what;
            EXPECT_EQ(toggles[0], sources->selection()->id()) << c.what;
            EXPECT_EQ(sources->selection()->kind(), Kind::area) << c.what;
        }
        if (!c.toggles.empty()) {
            EXPECT_EQ(sources->selection()->id(), c.toggles.front()) << c.what;
        }
    }
}

TEST_F(RecorderScreenModelTest, ARequestWaitingBeforeTheScreenAppearsIsHandledAfterThePermissionsAreRead)
{
    probes.answers[PermissionKind::screenRecording] = PermissionStatus::granted;
    appState.showRecorder(Kind::display);
    auto model = makeModel(); // permissions not read yet: the request waits for prepareOnAppear
    EXPECT_EQ(appState.pendingRecordingRequest(), Kind::display);
    model->prepareOnAppear();
    ASSERT_TRUE(QTest::qWaitFor([&] { return toggles.size() == 1; }, 30000)) << toggles.size() << " toggles";
}

TEST_F(RecorderScreenModelTest, AFailureWhileCompactBringsTheFullRecorderBack)
{
    auto model = makeModel();
    model->setPresentation(RecorderPresentation::compact);
    appState.setScreen(ProjectsScreen{});
    session.setState({S::Recording{1}});
    EXPECT_EQ(appState.recorderPresentation(), RecorderPresentation::compact);
    session.setState({S::Failed{"The display was disconnected."}});
    EXPECT_EQ(appState.recorderPresentation(), RecorderPresentation::full);
    EXPECT_EQ(appState.screen(), AppScreen(RecorderScreen{}));

    model->setCompactSourcePickerKind(Kind::window);
    model->setPresentation(RecorderPresentation::compact);
    model->returnToFullRecorder();
    EXPECT_EQ(model->compactSourcePickerKind(), std::nullopt);
    EXPECT_EQ(appState.recorderPresentation(), RecorderPresentation::full);
}

TEST_F(RecorderScreenModelTest, AFinishedRecordingOpensWhereTheSettingSaysAndHeadsTheRecentProjects)
{
    for (const PostRecordingDestination destination : {PostRecordingDestination::editor, PostRecordingDestination::quickExport}) {
        (void)appSettings.setPostRecordingDestination(destination);
        const fs::path older = fs::path(dir.path().toStdString()) / "Older.pallastrome";
        const fs::path package = fs::path(dir.path().toStdString()) /
                                 (destination == PostRecordingDestination::editor ? "A.pallastrome" : "B.pallastrome");
        fs::create_directories(older);
        fs::create_directories(package);
        (void)recent.store().record(older);
        recent.reload();

        auto model = makeModel();
        model->prepareOnAppear();
        EXPECT_EQ(model->recentProjectURL(), older);
        const RecordControlView::Configuration configuration =
            model->recordControlConfiguration(CaptureSource{display(displayA)}, RecordControlView::Presentation::shutter);
        configuration.onFinished(package, std::nullopt);
        ASSERT_FALSE(recent.packageURLs().empty());
        EXPECT_EQ(recent.packageURLs().front(), package);
        // The screen's offer to reopen the last recording is the one just made, not the one before.
        EXPECT_EQ(model->recentProjectURL(), package);
        if (destination == PostRecordingDestination::editor) {
            EXPECT_EQ(appState.screen(), AppScreen(EditorScreen{package, std::nullopt}));
            EXPECT_EQ(appState.quickExportSession(), std::nullopt);
        } else {
            EXPECT_EQ(appState.screen(), AppScreen(RecorderScreen{}));
            EXPECT_EQ(appState.quickExportSession(), (QuickExportSession{package, std::nullopt}));
        }
    }
}

TEST_F(RecorderScreenModelTest, TheRecordControlGetsTheSettingsAndTheChosenInputsAndFreesTheCameraBeforeStarting)
{
    (void)appSettings.setRecordingFrameRate(30);
    (void)appSettings.setCountdownSeconds(5);
    (void)appSettings.setHidesDesktopIconsWhileRecording(true);
    auto model = makeModel();
    model->prepareOnAppear();
    model->setCameraEnabled(true);
    microphones.setSelectedDeviceID("mic-b");
    const auto configuration = model->recordControlConfiguration(std::nullopt, RecordControlView::Presentation::compact);
    EXPECT_EQ(configuration.frameRate, 30);
    EXPECT_EQ(configuration.countdownSeconds, 5);
    EXPECT_TRUE(configuration.hidesDesktopIcons);
    EXPECT_EQ(configuration.recordingsDirectory, appSettings.recordingDirectory());
    EXPECT_EQ(configuration.presentation, RecordControlView::Presentation::compact);
    EXPECT_EQ(configuration.inputs.microphoneDeviceID, "mic-b");
    EXPECT_EQ(configuration.inputs.cameraDeviceID, "cam-a");

    preview.start("cam-a");
    preview.lifecycle().drain();
    ASSERT_TRUE(preview.lifecycle().hasActiveStream());
    configuration.beforeStart();
    preview.lifecycle().drain();
    EXPECT_FALSE(preview.lifecycle().hasActiveStream());
    EXPECT_EQ(preview.currentDeviceID(), std::nullopt);
}

TEST_F(RecorderScreenModelTest, APluggedCameraIsListedWithoutWaitingForTheApplicationToBeActivatedAgain)
{
    QTemporaryDir deviceFolder;
    CaptureDeviceWatcher watcher(deviceFolder.path());
    RecorderScreenModel model(RecorderScreenModel::Parts{appState, session, appSettings, permissions, *sources, microphones,
                                                         cameras, preview, areaSelection, center, {}, twoScreens, {}, &watcher});
    model.prepareOnAppear();
    ASSERT_EQ(cameras.devices().size(), 2u);
    camera->listed.push_back({"cam-c", "Plugged Camera", false});
    QFile node(deviceFolder.path() + "/video2");
    ASSERT_TRUE(node.open(QIODevice::WriteOnly));
    EXPECT_TRUE(QTest::qWaitFor([&] { return cameras.devices().size() == 3; }, 30000))
        << cameras.devices().size() << " cameras";
}

TEST_F(RecorderScreenModelTest, TheRailLeavesForTheOpenProjectTheProjectsOrTheSettings)
{
    const fs::path package = fs::path(dir.path().toStdString()) / "Open.pallastrome";
    fs::create_directories(package);
    struct Case {
        RailDestination destination;
        std::optional<fs::path> openPackage;
        AppScreen expected;
    };
    const Case cases[] = {
        {RailDestination::editor, package, EditorScreen{package, std::nullopt}},
        {RailDestination::editor, std::nullopt, RecorderScreen{}},
        {RailDestination::record, package, RecorderScreen{}},
        {RailDestination::projects, std::nullopt, ProjectsScreen{}},
        {RailDestination::settings, std::nullopt, SettingsScreen{}},
    };
    for (const Case& c : cases) {
        appState.setScreen(RecorderScreen{});
        appState.setOpenEditorPackageURL(c.openPackage);
        appState.setPendingSettingsCategory(SettingsCategory::shortcuts);
        auto model = makeModel();
        model->handleRailSelection(c.destination);
        EXPECT_EQ(appState.screen(), c.expected) << int(c.destination);
        if (c.destination == RailDestination::settings) {
            EXPECT_EQ(appState.pendingSettingsCategory(), std::nullopt);
        }
    }
}

TEST_F(RecorderScreenModelTest, TheKindIsThatOfTheSelectionUntilTheUserPicksOne)
{
    QCoro::waitFor(sources->refresh());
    const CaptureSource window = CaptureSource{sources->windows().at(0)};
    sources->setSelection(window);
    auto model = makeModel();
    EXPECT_EQ(model->sourceKind(), Kind::window) << "a remembered window opens on the Window tile";

    sources->setSelection(CaptureSource{sources->displays().at(0)});
    EXPECT_EQ(model->sourceKind(), Kind::display) << "a selection made elsewhere brings its kind";

    model->setSourceKind(Kind::area);
    sources->setSelection(window);
    EXPECT_EQ(model->sourceKind(), Kind::area) << "the kind the user picked stays";
}

} // namespace
} // namespace pal::recorder_screen_model_test
