// The application as a user meets it: launched over a home folder of its own, with the real
// recording coordinator, the global hot keys and the later launches that hand it their requests.
#include "app/shell/ShellFixture.h"
#include "app/shell/ApplicationShell.h"
#include "app/shell/RootView.h"
#include "app/shell/ShellServices.h"
#include "capture/sources/CaptureSourceListModel.h"
#include "editor/inspectors/support/DocumentBinding.h"
#include "editor/inspectors/support/ReadoutFormats.h"
#include "editor/model/EditorViewModel.h"
#include "editor/screen/EditorSession.h"
#include "editor/screen/EditorView.h"
#include "export/ui/ExportPresentation.h"
#include "library/ProjectCard.h"
#include "library/ProjectGrid.h"
#include "library/ProjectsView.h"
#include "export/ui/QuickExportView.h"
#include "platform/media/MediaFixtures.h"
#include "platform/media/MediaProbe.h"
#include "platform/system/NotificationCenter.h"
#include "recorder/RecordingIndicatorView.h"
#include "recorder/RecordingSessionControl.h"
#include "recorder/screen/RecorderScreenModels.h"
#include "recording/DefaultRecordingServices.h"
#include "recording/RecordingCoordinator.h"
#include "recording/RecordingRecoveryService.h"
#include "support/EventLoopWait.h"
#include "support/FileSizeLimit.h"
#include "support/ShownWindows.h"
#include "support/XTestInput.h"
#include "ui/surfaces/AppMark.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <sstream>

namespace pal {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::waitFor;
using S = RecordingLifecycleState;
using test::manifest;
using test::Shell;

// Ends every finalization in failure, keeping the package as a crashed finalization would.
class FailingFinalization final : public RecordingFinalizing {
public:
    QCoro::Task<Outcome> finalize(RecordingFinalizationSnapshot, std::stop_token) override
    {
        co_return std::unexpected(RecordingFinalizationError{RecordingFinalizationError::Kind::failed, "The disk went away."});
    }
};

TEST_F(Shell, ALaunchRebuildsTheInterruptedRecordingsOfTheRecordingsFolder)
{
    test::MediaFixtures fixtures;
    const auto package = recordings() / "Recording 2026-03-07 at 14.05.09.pallastrome";
    fs::create_directories(package);
    fs::copy_file(fixtures.fragmentedVideo("screen.mov", 2.0), package / "screen.mov");
    std::ofstream(package / "recovery.json") << manifest;

    services = std::make_unique<ShellServices>(settingsFile(), NotificationCenter::shared(), &ShellServices::makeDefaultCoordinator);
    ApplicationShell::Options options;
    options.isTrayAvailable = [] { return false; };
    shell = std::make_unique<ApplicationShell>(*services, options);
    bool scanned = false;
    QObject::connect(shell.get(), &ApplicationShell::recoveryScanFinished, [&] { scanned = true; });
    shell->start();
    ASSERT_TRUE(waitFor([&] { return scanned; }, 60s));
    EXPECT_TRUE(fs::is_regular_file(package / "project.json"));
    EXPECT_TRUE(shell->mainWindow().isVisible());

    // The launch says so, and the recording heads the recent projects.
    EXPECT_EQ(services->appState.recentProjects().mostRecentPackageURL(), package);
    QMessageBox* notice = shell->recoveryNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Recovered 1 recording"));
    EXPECT_TRUE(notice->informativeText().contains("Recording 2026-03-07 at 14.05.09")) << notice->informativeText().toStdString();
    QAbstractButton* open = nullptr;
    for (auto* button : notice->buttons())
        if (button->text() == "Open")
            open = button;
    ASSERT_NE(open, nullptr);
    open->click();
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<EditorScreen>(services->appState.screen()); }));
    EXPECT_EQ(std::get<EditorScreen>(services->appState.screen()).packageURL, package);
}

TEST_F(Shell, TheStartStopHotKeyRecordsAndTheQuickExportWindowOpensAfterwards)
{
    launch();
    setCountdown(0);
    // A binding changed in the settings is registered again at once.
    const KeyboardShortcutBinding ctrlShiftR("r", ShortcutModifiers{ShortcutModifiers::command | ShortcutModifiers::shift});
    ASSERT_TRUE(services->shortcuts.setKeyboardBinding(ctrlShiftR, ShortcutAction::toggleRecording));
    ASSERT_EQ(services->hotKeys.registrationError(), std::nullopt);
    EXPECT_EQ(shell->recordingAction().text(), QStringLiteral("New Recording  (Ctrl+Shift+R)"));
    ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));

    test::XTestInput input;
    const auto pressHotKey = [&] {
        input.pressKey(XKB_KEY_Control_L);
        input.pressKey(XKB_KEY_Shift_L);
        input.tapKey(XKB_KEY_r);
        input.releaseKey(XKB_KEY_Shift_L);
        input.releaseKey(XKB_KEY_Control_L);
    };
    pressHotKey();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Recording>(); }, 20s)) << state().description();
    ASSERT_TRUE(waitFor([&] { return shell->indicatorWindow() && shell->indicatorWindow()->isVisible(); }));
    EXPECT_FALSE(shell->mainWindow().isVisible());
    EXPECT_EQ(shell->indicatorWindow()->windowTitle(), QStringLiteral("Recording"));
    EXPECT_EQ(shell->recordingAction().text(), QStringLiteral("Stop Recording  (Ctrl+Shift+R)"));
    const auto package = services->session->packageURL();
    ASSERT_TRUE(package.has_value());

    // The pause/resume and flag handlers act on the running recording.
    testing::runEventsFor(700ms);
    shell->pauseOrResumeRecording();
    EXPECT_TRUE(state().is<S::Paused>()) << state().description();
    shell->addRecordingFlag();
    shell->pauseOrResumeRecording();
    EXPECT_TRUE(state().is<S::Recording>()) << state().description();
    shell->addRecordingFlag();
    EXPECT_EQ(services->coordinator->pendingFlags().size(), 2u);
    testing::runEventsFor(700ms);
    pressHotKey();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Finished>() || state().is<S::Idle>() || state().is<S::Failed>(); }, 60s));
    ASSERT_TRUE(waitFor([&] { return shell->quickExportWindow() && shell->quickExportWindow()->isVisible(); }, 10s))
        << state().description();
    EXPECT_EQ(shell->quickExportWindow()->windowTitle(), QStringLiteral("Quick Export"));
    ASSERT_TRUE(services->appState.quickExportSession().has_value());
    EXPECT_EQ(services->appState.quickExportSession()->packageURL, *package);
    EXPECT_TRUE(fs::is_regular_file(*package / "project.json"));
    EXPECT_TRUE(shell->mainWindow().isVisible());
    EXPECT_TRUE(waitFor([&] { return shell->indicatorWindow() == nullptr; }));
    EXPECT_EQ(shell->recordingAction().text(), QStringLiteral("New Recording  (Ctrl+Shift+R)"));

    // The panel shows the new recording and saves it as an MP4.
    auto* panel = shell->quickExportWindow()->findChild<QuickExportView*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(waitFor([&] { return panel->shownContent() == QuickExportModel::Content::main; }, 20s));
    EXPECT_EQ(panel->shownTitle(), QString::fromStdString(package->stem().string()));
    // A busy machine may leave pictures out of the recording; the panel then says that instead.
    const std::optional<RecordingCompletionReport>& report = services->appState.quickExportSession()->report;
    if (report && !report->issues.empty())
        EXPECT_EQ(panel->shownDetail(), quickExportReportLine(*report));
    else
        EXPECT_TRUE(panel->shownDetail().startsWith(QStringLiteral("MP4 · "))) << panel->shownDetail().toStdString();
    ASSERT_NE(panel->rowButton(QStringLiteral("Save")), nullptr) << panel->rowTexts().join(", ").toStdString();
    panel->rowButton(QStringLiteral("Save"))->click();
    ASSERT_TRUE(waitFor([&] { return panel->model().coordinator().state().is<ExportState::Finished>(); }, 120s))
        << panel->rowTexts().join(", ").toStdString();
    const auto exported = probeMedia(home() / "Exported.mp4");
    ASSERT_TRUE(exported.has_value());
    ASSERT_TRUE(exported->duration.has_value());
    EXPECT_NEAR(exported->duration->seconds(), 1.4, 0.5);

    // Closing the panel's window ends the session.
    shell->quickExportWindow()->close();
    EXPECT_TRUE(waitFor([&] { return !services->appState.quickExportSession().has_value(); }));
}

std::string fileBytes(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Imports a video as the menu's "Import Video…" does and waits until its project shows in the editor;
// answers the project's package.
fs::path importAndOpen(ApplicationShell& shell, ShellServices& services, const fs::path& video)
{
    const auto before = services.appState.openEditorPackageURL();
    QCoro::waitFor(shell.importVideo(video));
    waitFor(
        [&] {
            const auto open = services.appState.openEditorPackageURL();
            return open && open != before && shell.mainWindow().editor() && !shell.mainWindow().isLoadingProject();
        },
        20s);
    return services.appState.openEditorPackageURL().value_or(fs::path());
}

TEST_F(Shell, ARecordingOpensFromTheProjectsScreenAndItsUndoneEditLeavesTheFileAsItWas)
{
    launch();
    setCountdown(0);
    const KeyboardShortcutBinding ctrlShiftR("r", ShortcutModifiers{ShortcutModifiers::command | ShortcutModifiers::shift});
    ASSERT_TRUE(services->shortcuts.setKeyboardBinding(ctrlShiftR, ShortcutAction::toggleRecording));
    ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
    test::XTestInput input;
    const auto pressWithControl = [&](std::uint32_t key, bool shift) {
        input.pressKey(XKB_KEY_Control_L);
        if (shift)
            input.pressKey(XKB_KEY_Shift_L);
        input.tapKey(key);
        if (shift)
            input.releaseKey(XKB_KEY_Shift_L);
        input.releaseKey(XKB_KEY_Control_L);
    };

    // Three seconds recorded with the hot key.
    pressWithControl(XKB_KEY_r, true);
    ASSERT_TRUE(waitFor([&] { return state().is<S::Recording>(); }, 20s)) << state().description();
    const auto package = services->session->packageURL().value_or(fs::path());
    testing::runEventsFor(3s);
    pressWithControl(XKB_KEY_r, true);
    ASSERT_TRUE(waitFor([&] { return shell->quickExportWindow() && shell->quickExportWindow()->isVisible(); }, 60s))
        << state().description();
    shell->quickExportWindow()->close();
    ASSERT_TRUE(fs::is_regular_file(package / "project.json"));
    const auto recorded = ProjectStore::load(package);
    ASSERT_TRUE(recorded.has_value());
    const double length = editedTimelineDuration(*recorded);
    EXPECT_GT(length, 2.0);
    EXPECT_LT(length, 4.5);

    // The projects screen lists it; a click opens it in the editor.
    services->appState.setScreen(ProjectsScreen{});
    ProjectCard* card = nullptr;
    ASSERT_TRUE(waitFor([&] {
        auto* projects = shell->mainWindow().content()->findChild<ProjectsView*>();
        if (!projects)
            projects = qobject_cast<ProjectsView*>(shell->mainWindow().content());
        card = projects ? projects->grid()->cardFor(package) : nullptr;
        return card != nullptr && card->isVisible();
    }, 20s));
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, card->cardRect().center().toPoint());
    ASSERT_TRUE(waitFor([&] { return shell->mainWindow().editor() && shell->mainWindow().editor()->isVisible(); }, 20s));
    EditorView& editor = *shell->mainWindow().editor();
    EXPECT_EQ(editor.shownTitle().toStdString(), package.stem().string());
    EXPECT_EQ(editor.shownTime(), QStringLiteral("0:00 / ") + playbackTimeLabel(length));
    ASSERT_TRUE(waitFor([&] { return editor.session().viewModel().duration() > 2.0; }, 20s));
    EXPECT_EQ(editor.alert(), nullptr) << "a clean recording opens without an alert";

    // An edit reaches the file with the next save; its undo, typed on the keyboard, brings the file back.
    ProjectDocument& document = editor.session().document();
    const std::string before = fileBytes(package / "project.json");
    bindField(document, &RecordingProject::canvas, &CanvasSettings::padding).set(recorded->canvas.padding + 40);
    document.commitCheckpoint();
    ASSERT_TRUE(waitFor([&] { return document.saveState() == ProjectSaveState::saved; }, 20s));
    EXPECT_EQ(ProjectStore::load(package)->canvas.padding, recorded->canvas.padding + 40);
    EXPECT_EQ(editor.undoAction().text(), QStringLiteral("Undo Edit Canvas"));
    // The application's menu names it too while the editor shows.
    QMetaObject::invokeMethod(&shell->menu(), "aboutToShow");
    auto* undoItem = shell->menu().findChild<QAction*>(QStringLiteral("editUndo"));
    ASSERT_NE(undoItem, nullptr);
    EXPECT_TRUE(undoItem->isVisible());
    EXPECT_EQ(undoItem->text(), QStringLiteral("Undo Edit Canvas"));
    EXPECT_EQ(undoItem->shortcut().toString(), QStringLiteral("Ctrl+Z"));
    shell->showMainWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &shell->mainWindow(); }, 10s));
    pressWithControl(XKB_KEY_z, false);
    ASSERT_TRUE(waitFor([&] { return document.project().canvas.padding == recorded->canvas.padding; }, 10s));
    ASSERT_TRUE(waitFor([&] { return document.saveState() == ProjectSaveState::saved; }, 20s));
    EXPECT_EQ(fileBytes(package / "project.json"), before);

    // Closing saves and goes back to the projects.
    editor.closeButton().click();
    EXPECT_TRUE(std::holds_alternative<ProjectsScreen>(services->appState.screen()));
    EXPECT_EQ(services->appState.openEditorPackageURL(), std::nullopt);
    EXPECT_TRUE(waitFor([&] { return shell->mainWindow().editor() == nullptr; }));
    EXPECT_EQ(fileBytes(package / "project.json"), before);
    QMetaObject::invokeMethod(&shell->menu(), "aboutToShow");
    EXPECT_FALSE(undoItem->isVisible());
}

TEST_F(Shell, APackageWhoseProjectFileIsDamagedIsExplainedAndLeftAsItWas)
{
    launch();
    services->appState.setScreen(ProjectsScreen{});
    const auto package = recordings() / "Damaged.pallastrome";
    fs::create_directories(package);
    const std::string damaged = R"({"schemaVersion":3,"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","media":{"scr)";
    std::ofstream(package / "project.json") << damaged;

    shell->handleInstanceRequest({InstanceRequest::Kind::open, package});
    // From the request on the window says what it is opening, until the alert takes over.
    const QWidget* notice = shell->mainWindow().openingNotice();
    EXPECT_TRUE(notice->isVisible());
    ASSERT_TRUE(waitFor([&] { return shell->mainWindow().openProjectAlert() && shell->mainWindow().openProjectAlert()->isVisible(); }, 20s));
    EXPECT_FALSE(notice->isVisible());
    QMessageBox* alert = shell->mainWindow().openProjectAlert();
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Open Project"));
    EXPECT_TRUE(alert->text().contains(QStringLiteral("Damaged.pallastrome")));
    EXPECT_FALSE(alert->informativeText().isEmpty());
    const auto buttons = alert->buttons();
    EXPECT_TRUE(std::ranges::any_of(buttons, [](QAbstractButton* b) { return b->text() == QStringLiteral("Show in Folder"); }));
    // Escape dismisses it, as OK does.
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !shell->mainWindow().openProjectAlert() || !shell->mainWindow().openProjectAlert()->isVisible(); }, 5s));

    // The window stays where it was and nothing in the package changed.
    EXPECT_TRUE(std::holds_alternative<ProjectsScreen>(services->appState.screen()));
    EXPECT_EQ(services->appState.openEditorPackageURL(), std::nullopt);
    EXPECT_EQ(shell->mainWindow().editor(), nullptr);
    testing::runEventsFor(1500ms); // past the document's autosave delay, had one been opened
    EXPECT_EQ(fileBytes(package / "project.json"), damaged);
    EXPECT_EQ(std::distance(fs::directory_iterator(package), fs::directory_iterator()), 1);
}

TEST_F(Shell, QuittingDuringTheCountdownDeletesThePackageAndQuits)
{
    launch();
    setCountdown(600); // still counting down when the quit comes, however slow the machine
    ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
    shell->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Countdown>(); }, 10s)) << state().description();
    const auto package = services->session->packageURL();
    ASSERT_TRUE(package.has_value());
    ASSERT_TRUE(fs::exists(*package));

    QCoro::waitFor(shell->requestQuit());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(fs::exists(*package));
    EXPECT_TRUE(state().is<S::Idle>());
}

TEST_F(Shell, ANewRecordingClosesTheLastQuickExportPanelWhereItWouldBeRecorded)
{
    for (const bool shown : {false, true}) {
        recordingsShowOwnWindows = shown;
        launch();
        setCountdown(3);
        ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
        services->appState.showQuickExport(home() / "Earlier.pallastrome", std::nullopt);
        ASSERT_TRUE(waitFor([&] { return shell->quickExportWindow() && shell->quickExportWindow()->isVisible(); }));

        shell->toggleRecording();
        // Gone before the countdown ends, so before the first picture; left open where it isn't recorded.
        ASSERT_TRUE(waitFor([&] { return state().is<S::Countdown>(); }, 10s)) << state().description();
        testing::runEventsFor(50ms);
        EXPECT_EQ(services->appState.quickExportSession().has_value(), !shown) << shown;
        EXPECT_EQ(shell->quickExportWindow() && shell->quickExportWindow()->isVisible(), !shown) << shown;
        QCoro::waitFor(services->coordinator->discardRecording());
        shell.reset();
        services.reset();
    }
}

TEST_F(Shell, QuittingAfterAFailedFinalizationOffersTheFolderRecoveryAndQuitting)
{
    launch([this] {
        std::shared_ptr<RecordingRecovering> recovery(&RecordingRecoveryService::shared(), [](RecordingRecovering*) {});
        return std::make_unique<RecordingCoordinator>(
            recordings(), 0, [] { return std::shared_ptr<MicrophoneCapturing>(); }, defaultCameraFactory(),
            [](const fs::path&) { return std::optional<std::int64_t>(std::int64_t(1) << 40); },
            RecordingCoordinator::defaultDiskMonitorIntervalNanoseconds, RecordingCoordinator::defaultLowDiskThreshold,
            defaultRecordingServices(std::make_shared<FailingFinalization>(), recovery));
    });
    setCountdown(0);
    ASSERT_TRUE(waitFor([&] { return recorderReady(); }, 20s));
    shell->toggleRecording();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Recording>(); }, 20s)) << state().description();
    testing::runEventsFor(1500ms);
    const auto package = services->session->packageURL();
    ASSERT_TRUE(package.has_value());

    // Quitting stops the recording; its finalization fails and the program stays, offering choices.
    QCoro::waitFor(shell->requestQuit());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(state().is<S::Failed>()) << state().description();
    ASSERT_NE(shell->quitAlert(), nullptr);
    EXPECT_TRUE(shell->mainWindow().isVisible());
    QStringList titles;
    for (auto* button : shell->quitAlert()->buttons())
        titles << button->text().remove(QLatin1Char('&'));
    EXPECT_TRUE(titles.contains("Show in Folder") && titles.contains("Try Recovery") && titles.contains("Quit Anyway"))
        << titles.join(", ").toStdString();

    // Recovery makes the project; then quitting is allowed.
    for (auto* button : shell->quitAlert()->buttons())
        if (button->text().remove(QLatin1Char('&')) == "Try Recovery")
            button->click();
    ASSERT_TRUE(waitFor([&] { return state().is<S::Finished>(); }, 60s)) << state().description();
    EXPECT_TRUE(fs::is_regular_file(*package / "project.json"));
    QCoro::waitFor(shell->requestQuit());
    EXPECT_EQ(quits, 1);
}

// Quitting writes the open project first. When it can't be written the program stays and says so:
// kept open, the edits reach the file at the next quit; quitting anyway is the user's choice. A quit
// the system asks for (a signal, as at logout) waits for no answer.
TEST_F(Shell, QuittingSavesTheOpenProjectAndStaysWhenItCant)
{
    enum class Answer { keepOpen, quitAnyway, noneAskedBySystem };
    test::MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("Tour.mp4", 30, 1.0);
    for (const Answer answer : {Answer::keepOpen, Answer::quitAnyway, Answer::noneAskedBySystem}) {
        const char* const named[] = {"kept open", "quit anyway", "asked by the system"};
        SCOPED_TRACE(named[int(answer)]);
        shell.reset();
        services.reset();
        quits = 0;
        launch();
        importAndOpen(*shell, *services, video);
        ASSERT_NE(shell->mainWindow().editor(), nullptr);
        ProjectDocument& document = shell->mainWindow().editor()->session().document();
        const auto package = document.packagePath();
        const double padding = document.project().canvas.padding;
        // An edit still in its undo step, not yet saved.
        bindField(document, &RecordingProject::canvas, &CanvasSettings::padding).set(padding + 40);
        const auto askedBy = answer == Answer::noneAskedBySystem ? ApplicationShell::QuitAskedBy::system
                                                                 : ApplicationShell::QuitAskedBy::user;
        {
            // The disk takes no more than a few bytes: the write of project.json fails.
            test::ScopedFileSizeLimit full(16);
            QCoro::waitFor(shell->requestQuit(askedBy));
        }
        EXPECT_EQ(ProjectStore::load(package)->canvas.padding, padding) << "the old file is whole";
        if (answer == Answer::noneAskedBySystem) {
            EXPECT_EQ(quits, 1);
            EXPECT_EQ(shell->quitAlert(), nullptr);
            continue;
        }
        EXPECT_EQ(quits, 0);
        QMessageBox* alert = shell->quitAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_TRUE(alert->isVisible());
        EXPECT_TRUE(alert->text().contains(QString::fromStdString(package.stem().string()))) << alert->text().toStdString();
        QStringList titles;
        for (auto* button : alert->buttons())
            titles << button->text().remove(QLatin1Char('&'));
        EXPECT_TRUE(titles.contains("Show in Folder") && titles.contains("Quit Anyway") && titles.contains("Cancel"))
            << titles.join(", ").toStdString();
        EXPECT_EQ(document.project().canvas.padding, padding + 40) << "the edit is kept";

        if (answer == Answer::quitAnyway) {
            for (auto* button : alert->buttons())
                if (button->text().remove(QLatin1Char('&')) == "Quit Anyway")
                    button->click();
            EXPECT_TRUE(waitFor([&] { return quits == 1; }, 20s));
            continue;
        }
        QTest::keyClick(alert, Qt::Key_Escape);
        EXPECT_TRUE(waitFor([&] { return !shell->quitAlert(); }, 5s));
        EXPECT_EQ(quits, 0);
        ASSERT_NE(shell->mainWindow().editor(), nullptr);

        QCoro::waitFor(shell->requestQuit());
        EXPECT_EQ(quits, 1);
        EXPECT_EQ(shell->quitAlert(), nullptr);
        EXPECT_EQ(ProjectStore::load(package)->canvas.padding, padding + 40);
    }
}

// Opening another project closes the open one's editor, which saves first: when its edits can't be
// written it stays, saying so, and the other project waits until they can.
TEST_F(Shell, OpeningAnotherProjectKeepsTheEditorWhoseEditsCantBeSaved)
{
    launch();
    test::MediaFixtures fixtures;
    const auto other = importAndOpen(*shell, *services, fixtures.patternVideo("Other.mp4", 30, 1.0));
    importAndOpen(*shell, *services, fixtures.patternVideo("Edited.mp4", 30, 1.0));
    EditorView* editor = shell->mainWindow().editor();
    ASSERT_NE(editor, nullptr);
    ProjectDocument& document = editor->session().document();
    const auto package = document.packagePath();
    const double padding = document.project().canvas.padding;
    bindField(document, &RecordingProject::canvas, &CanvasSettings::padding).set(padding + 40);
    services->appState.setScreen(ProjectsScreen{});

    {
        // The disk takes no more than a few bytes: the write of project.json fails.
        test::ScopedFileSizeLimit full(16);
        services->appState.openEditor(other, std::nullopt);
        ASSERT_TRUE(waitFor([&] { return !shell->mainWindow().isLoadingProject(); }, 20s));
    }
    EXPECT_EQ(shell->mainWindow().editor(), editor) << "the editor with the edit stays";
    ASSERT_TRUE(std::holds_alternative<EditorScreen>(services->appState.screen()));
    EXPECT_EQ(std::get<EditorScreen>(services->appState.screen()).packageURL, package);
    EXPECT_EQ(services->appState.openEditorPackageURL(), package);
    EXPECT_TRUE(waitFor([&] { return editor->alert() && editor->alert()->isVisible(); }));
    EXPECT_EQ(editor->alert()->windowTitle(), QStringLiteral("Couldn't Save Project"));
    EXPECT_EQ(document.project().canvas.padding, padding + 40) << "the edit is kept";
    EXPECT_EQ(ProjectStore::load(package)->canvas.padding, padding) << "the old file is whole";
    editor->alert()->accept();

    // Once the file can be written, the other project opens and the edit is in the file.
    services->appState.openEditor(other, std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !shell->mainWindow().isLoadingProject() && services->appState.openEditorPackageURL() == other; }, 20s));
    EXPECT_EQ(ProjectStore::load(package)->canvas.padding, padding + 40);
}

TEST_F(Shell, ALaterLaunchBringsTheWindowBackOrOpensItsPackage)
{
    launch();
    const QString name = QStringLiteral("pallastrome-test-%1").arg(QCoreApplication::applicationPid());
    SingleInstance running(name);
    ASSERT_TRUE(running.listen());
    QObject::connect(&running, &SingleInstance::requestReceived, shell.get(), &ApplicationShell::handleInstanceRequest);

    shell->mainWindow().hide();
    SingleInstance later(name);
    ASSERT_TRUE(later.forward({InstanceRequest::Kind::show, {}}));
    EXPECT_TRUE(waitFor([&] { return shell->mainWindow().isVisible(); }));

    test::MediaFixtures fixtures;
    QCoro::waitFor(shell->importVideo(fixtures.patternVideo("Demo.mp4", 30, 1.0)));
    ASSERT_TRUE(waitFor([&] { return shell->mainWindow().editor() != nullptr; }, 20s));
    const auto package = services->appState.openEditorPackageURL().value_or(fs::path());
    services->appState.setScreen(ProjectsScreen{});
    ASSERT_TRUE(later.forward({InstanceRequest::Kind::open, package}));
    ASSERT_TRUE(waitFor([&] { return std::holds_alternative<EditorScreen>(services->appState.screen()); }));
    EXPECT_EQ(std::get<EditorScreen>(services->appState.screen()).packageURL, package);
    EXPECT_EQ(services->appState.openEditorPackageURL(), package);

    // A folder that isn't a project is refused with a message; the open project stays.
    fs::create_directories(home() / "Not a project");
    ASSERT_TRUE(later.forward({InstanceRequest::Kind::open, home() / "Not a project"}));
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitFor([&] {
        alert = shell->mainWindow().findChild<QMessageBox*>();
        return alert != nullptr && alert->isVisible();
    }));
    EXPECT_TRUE(alert->text().contains("isn't a Pallastrome project")) << alert->text().toStdString();
    EXPECT_EQ(std::get<EditorScreen>(services->appState.screen()).packageURL, package);
}

TEST_F(Shell, ClosingTheMainWindowQuitsWithoutATrayAndHidesItWithOne)
{
    launch();
    shell->mainWindow().close();
    EXPECT_TRUE(waitFor([&] { return quits == 1; }));

    shell.reset();
    quits = 0;
    ApplicationShell::Options options;
    options.isTrayAvailable = [] { return true; };
    options.quit = [this] { ++quits; };
    shell = std::make_unique<ApplicationShell>(*services, options);
    shell->start();
    ASSERT_NE(shell->trayIcon(), nullptr);
    EXPECT_EQ(shell->trayIcon()->contextMenu(), &shell->menu());
    shell->mainWindow().close();
    testing::runEventsFor(300ms);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(shell->mainWindow().isVisible());
    // The tray menu's show item brings it back.
    for (QAction* action : shell->menu().actions())
        if (action->text() == "Show Pallastrome")
            action->trigger();
    EXPECT_TRUE(shell->mainWindow().isVisible());
}

TEST_F(Shell, WithoutATrayTheMainWindowOpensTheMenuByF10AndByItsMark)
{
    // A desktop without a tray would otherwise leave Import Video, Help and the rest out of reach.
    launch();
    ASSERT_EQ(shell->trayIcon(), nullptr);
    services->appState.setScreen(ProjectsScreen{});
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &shell->mainWindow(); }, 10s));
    const auto visibleMark = [&]() -> AppMark* {
        for (AppMark* mark : shell->mainWindow().findChildren<AppMark*>())
            if (mark->isVisible())
                return mark;
        return nullptr;
    };
    ASSERT_TRUE(waitFor([&] { return visibleMark() != nullptr; }, 10s));
    QMenu& menu = shell->menu();
    const auto holds = [&](const QString& text) {
        return std::ranges::any_of(menu.actions(), [&](const QAction* action) { return action->text() == text; });
    };
    EXPECT_TRUE(holds(QStringLiteral("Import Video…")));

    test::XTestInput input;
    input.tapKey(XKB_KEY_F10);
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }, 10s));
    const AppMark* mark = visibleMark();
    EXPECT_NEAR(menu.pos().y(), mark->mapToGlobal(QPoint(0, mark->height())).y(), 12) << "below the mark";
    menu.hide();
    ASSERT_TRUE(waitFor([&] { return !menu.isVisible(); }, 10s));

    const QPoint centre = mark->mapToGlobal(mark->rect().center());
    input.movePointer(centre.x(), centre.y());
    input.pressButton();
    input.releaseButton();
    ASSERT_TRUE(waitFor([&] { return menu.isVisible(); }, 10s));
    EXPECT_TRUE(std::holds_alternative<ProjectsScreen>(services->appState.screen())) << "the press opened only the menu";
    menu.hide();
}

TEST_F(Shell, AnImportedVideoOpensAsAProjectAndAFileThatIsNoVideoIsExplained)
{
    launch();
    test::MediaFixtures fixtures;
    QCoro::waitFor(shell->importVideo(fixtures.patternVideo("Team demo.mp4", 30, 1.0)));
    ASSERT_TRUE(std::holds_alternative<EditorScreen>(services->appState.screen()));
    const auto package = std::get<EditorScreen>(services->appState.screen()).packageURL;
    EXPECT_EQ(package.parent_path(), recordings());
    EXPECT_TRUE(fs::is_regular_file(package / "project.json"));

    const auto notVideo = home() / "notes.mp4";
    std::ofstream(notVideo) << "just text";
    QCoro::waitFor(shell->importVideo(notVideo));
    auto* alert = shell->mainWindow().findChild<QMessageBox*>();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Couldn't Create Project"));
    EXPECT_FALSE(alert->text().isEmpty());
    std::size_t packages = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(recordings()))
        ++packages;
    EXPECT_EQ(packages, 1u) << "a failed import leaves no package";
    EXPECT_EQ(std::get<EditorScreen>(services->appState.screen()).packageURL, package);
}

TEST_F(Shell, AProjectBeingOpenedIsNamedOverTheWindowUntilItsEditorShows)
{
    launch();
    test::MediaFixtures fixtures;
    const auto first = importAndOpen(*shell, *services, fixtures.patternVideo("Walkthrough.mp4", 30, 1.0));
    const auto second = importAndOpen(*shell, *services, fixtures.patternVideo("Second take.mp4", 30, 1.0));
    ASSERT_NE(second, first);
    services->appState.setScreen(ProjectsScreen{});

    const QWidget* notice = shell->mainWindow().openingNotice();
    EXPECT_FALSE(notice->isVisible());
    shell->handleInstanceRequest({InstanceRequest::Kind::open, first});
    ASSERT_TRUE(shell->mainWindow().isLoadingProject());
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->geometry(), shell->mainWindow().rect());
    const auto* label = notice->findChild<QLabel*>(QStringLiteral("openingProject"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("Opening \u201C%1\u201D\u2026").arg(QString::fromStdString(first.stem().string())));
    ASSERT_TRUE(waitFor([&] { return !shell->mainWindow().isLoadingProject(); }, 20s));
    EXPECT_EQ(services->appState.openEditorPackageURL(), first);
    EXPECT_FALSE(notice->isVisible());
}

// The program itself: a launch over a home folder of its own finds the interrupted recording, a
// second launch hands its package over and ends, and SIGTERM quits cleanly.
TEST(ShellProcess, TheProgramRecoversHandsOverToTheRunningOneAndQuitsOnTerminate)
{
    QTemporaryDir home;
    const fs::path root = home.path().toStdString();
    test::MediaFixtures fixtures;
    const auto package = root / "Videos" / "Pallastrome" / "Recording 2026-03-07 at 14.05.09.pallastrome";
    fs::create_directories(package);
    fs::copy_file(fixtures.fragmentedVideo("screen.mov", 2.0), package / "screen.mov");
    std::ofstream(package / "recovery.json") << manifest;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    environment.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    environment.insert("TMPDIR", home.path());
    environment.insert("QT_QPA_PLATFORM", "xcb");
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(PAL_APP_BINARY, {});
    ASSERT_TRUE(first.waitForStarted(10000));
    EXPECT_TRUE(waitFor([&] { return fs::is_regular_file(package / "project.json"); }, 60s));
    // It says so, and the recording heads the recent projects.
    EXPECT_TRUE(waitFor([&] { return test::shownWindowTitles().contains("Recovered 1 recording"); }, 20s))
        << test::shownWindowTitles().join(", ").toStdString();
    std::string settings;
    for (const auto& entry : fs::recursive_directory_iterator(root / ".config"))
        if (entry.is_regular_file())
            settings += (std::ostringstream() << std::ifstream(entry.path()).rdbuf()).str();
    EXPECT_NE(settings.find(package.filename().string()), std::string::npos) << settings;
    // Registered for this user, so a file manager offers the program for packages.
    EXPECT_TRUE(waitFor([&] { return fs::is_regular_file(root / ".local/share/applications/app.pallastrome.desktop"); }, 20s));

    QProcess second;
    second.setProcessEnvironment(environment);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(PAL_APP_BINARY, {QString::fromStdString(package.string())});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
}

} // namespace
} // namespace pal
