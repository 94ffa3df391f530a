#include "export/ui/QuickExportView.h"

#include "export/ui/ExportPresentation.h"
#include "export/ui/ExportSettingsForm.h"
#include "export/ui/ExportUiFixture.h"
#include "project/LoadedEditorProject.h"
#include "project/ProjectStore.h"
#include "support/LogLines.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/controls/OptionPickers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

using testing::FakePipeline;
using testing::projectLasting;
using testing::waitForOutcome;
using Issue = RecordingCompletionReport::Issue;
using Content = QuickExportModel::Content;
using Outcome = FakePipeline::Outcome;

class QuickExportViewTest : public ::testing::Test, protected testing::ExportUiFixture {
protected:
    void TearDown() override { shellWindow.reset(); }

    fs::path addPackage(const std::string& name, double seconds)
    {
        const fs::path package = folder() / (name + ".pallastrome");
        fs::create_directories(package);
        EXPECT_TRUE(ProjectStore::save(projectLasting(seconds), package).has_value());
        return package;
    }
    QuickExportServices quickServices()
    {
        QuickExportServices s;
        s.runner = pipeline.runner();
        s.flow = services();
        s.isUsableVideo = [](const fs::path&) { return true; };
        return s;
    }
    // Opens the panel's window the way the application does, and waits for the project.
    QuickExportView* open(const fs::path& package, std::optional<RecordingCompletionReport> report = {})
    {
        if (!shellWindow)
            shellWindow = std::make_unique<testing::QuickExportTestWindow>(appState, exportSettings, quickServices());
        appState.showQuickExport(package, std::move(report));
        QuickExportView* panel = shellWindow->panel();
        EXPECT_TRUE(panel);
        if (panel) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return panel->shownContent() != Content::loading; }, 10'000));
        }
        return panel;
    }
    bool windowGoes()
    {
        return QTest::qWaitFor([&] { return !shellWindow->window(); }, 5000);
    }

    std::unique_ptr<testing::QuickExportTestWindow> shellWindow;
};

TEST_F(QuickExportViewTest, ShowsTheRecordingWithTheSummaryOrTheReport)
{
    exportSettings.setFormat(ExportFormat::mp4);
    exportSettings.setResolution(ExportResolutionPreset::hd1080);
    QuickExportView* panel = open(addPackage("Standup", 42.6));
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->window()->windowTitle(), "Quick Export");
    EXPECT_EQ(panel->shownContent(), Content::main);
    EXPECT_EQ(panel->shownTitle(), "Standup");
    EXPECT_EQ(panel->shownDetail(), QString::fromUtf8("MP4 \u00B7 1080p \u00B7 43 sec"));
    EXPECT_EQ(panel->shownDetailColor(), Theme::textTertiary());
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Edit", "Copy", "Save"}));
    ASSERT_TRUE(panel->rowButtonWithSymbol("doc.on.doc"));
    ASSERT_TRUE(panel->rowButtonWithSymbol("square.and.arrow.down"));

    // Settings changed in the popover reach the line at once.
    panel->settingsButton()->click();
    ASSERT_TRUE(panel->isShowingSettings());
    ASSERT_TRUE(panel->settingsForm());
    panel->settingsForm()->formatPicker()->chooseOption(1);
    panel->settingsForm()->resolutionPicker()->tiles()[3]->click();
    EXPECT_EQ(panel->shownDetail(), QString::fromUtf8("GIF \u00B7 Source \u00B7 43 sec"));

    // A report shows instead, in orange.
    const RecordingCompletionReport all{{Issue::lowDisk, Issue::sourceInterrupted, Issue::microphoneInterrupted,
                                         Issue::cameraInterrupted, Issue::systemAudioUnavailable, Issue::recoveredMedia}};
    QuickExportView* reported = open(addPackage("Broken", 3), all);
    ASSERT_EQ(reported, panel); // the open panel shows the new recording
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->shownTitle() == "Broken"; }, 10'000));
    EXPECT_EQ(panel->shownDetail(),
              QString::fromUtf8("Saved safely \u00B7 audio unavailable, camera disconnected, low disk space, media "
                                "recovered, microphone disconnected, source disconnected"));
    const QColor orange = panel->shownDetailColor();
    EXPECT_GT(orange.redF(), 0.9);
    EXPECT_LT(orange.blueF(), 0.2);
}

TEST_F(QuickExportViewTest, CopyRunsWithProgressAndDoneEndsTheSession)
{
    QuickExportView* panel = open(addPackage("Demo", 5));
    ASSERT_TRUE(panel);
    pipeline.outcome->store(Outcome::waitForCancel);
    panel->rowButton("Copy")->click();
    panel->model().coordinator().updateProgress(0.426);
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Exporting 42%", "Cancel"}));
    EXPECT_FALSE(panel->settingsButton()->isEnabled());
    panel->rowButton("Cancel")->click();
    waitForOutcome(panel->model().coordinator());
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Export cancelled", "Dismiss"}));
    EXPECT_FALSE(panel->settingsButton()->isEnabled());
    panel->rowButton("Dismiss")->click();
    EXPECT_TRUE(panel->settingsButton()->isEnabled());

    pipeline.outcome->store(Outcome::finish);
    panel->rowButton("Copy")->click();
    waitForOutcome(panel->model().coordinator());
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Ready", "Edit", "Done"}));
    EXPECT_FALSE(panel->settingsButton()->isEnabled());
    ASSERT_EQ(clipboard.size(), 1u);

    panel->rowButton("Done")->click();
    EXPECT_FALSE(appState.quickExportSession().has_value());
    EXPECT_TRUE(windowGoes());
}

TEST_F(QuickExportViewTest, AFailedCopyThenTryAgainThenASaveIsNotCopied)
{
    QuickExportView* panel = open(addPackage("Demo", 5));
    ASSERT_TRUE(panel);
    pipeline.outcome->store(Outcome::fail);
    panel->rowButton("Copy")->click();
    waitForOutcome(panel->model().coordinator());
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Export failed. Check disk space and try again.", "Try Again"}));
    panel->rowButton("Try Again")->click();
    EXPECT_EQ(panel->rowTexts(), (QStringList{"Edit", "Copy", "Save"}));

    pipeline.outcome->store(Outcome::finish);
    // Return is "Save".
    QTest::keyClick(panel, Qt::Key_Return);
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].proposedName, "Demo.mp4");
    answerSave(folder() / "Saved.mp4");
    waitForOutcome(panel->model().coordinator());
    EXPECT_EQ(panel->rowTexts().front(), "Ready");
    EXPECT_TRUE(clipboard.empty());
    EXPECT_TRUE(fs::exists(folder() / "Saved.mp4"));
}

TEST_F(QuickExportViewTest, ANewRecordingInTheOpenPanelStartsFromItsOwnButtonsNotTheLastOutcome)
{
    // The panel stays open while the next recording runs; when that one arrives, the last one's
    // outcome must not read as if the new recording had been exported.
    const struct {
        Outcome outcome;
        const char* shown;
    } cases[] = {{Outcome::finish, "Ready"},
                 {Outcome::fail, "Export failed. Check disk space and try again."},
                 {Outcome::waitForCancel, "Export cancelled"}};
    int recording = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        QuickExportView* panel = open(addPackage("Earlier" + std::to_string(recording), 5));
        ASSERT_TRUE(panel);
        pipeline.outcome->store(c.outcome);
        panel->rowButton("Copy")->click();
        if (c.outcome == Outcome::waitForCancel)
            panel->rowButton("Cancel")->click();
        waitForOutcome(panel->model().coordinator());
        ASSERT_EQ(panel->rowTexts().front(), c.shown);

        const std::string next = "Next" + std::to_string(recording++);
        ASSERT_EQ(open(addPackage(next, 3)), panel);
        EXPECT_TRUE(QTest::qWaitFor([&] { return panel->shownTitle() == QString::fromStdString(next); }, 10'000));
        EXPECT_EQ(panel->rowTexts(), (QStringList{"Edit", "Copy", "Save"}));
        EXPECT_TRUE(panel->settingsButton()->isEnabled());
    }
}

TEST_F(QuickExportViewTest, ALongGifAsksFirstFromCopyAndSave)
{
    exportSettings.setFormat(ExportFormat::gif);
    QuickExportView* panel = open(addPackage("Long", 61));
    ASSERT_TRUE(panel);
    for (const char* action : {"Copy", "Save"}) {
        panel->rowButton(action)->click();
        ASSERT_TRUE(panel->largeGIFAlert()) << action;
        EXPECT_EQ(panel->largeGIFAlert()->text(), "Large GIF");
        panel->largeGIFAlert()->button(QMessageBox::Cancel)->click();
    }
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(pipeline.runs->empty());
    panel->rowButton("Save")->click();
    for (auto* button : panel->largeGIFAlert()->buttons())
        if (button->text() == "Continue")
            button->click();
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].proposedName, "Long.gif");
}

TEST_F(QuickExportViewTest, EditHandsTheRecordingAndItsReportToTheEditor)
{
    const fs::path package = addPackage("Demo", 5);
    const RecordingCompletionReport report{{Issue::cameraInterrupted}};
    QuickExportView* panel = open(package, report);
    ASSERT_TRUE(panel);
    pipeline.outcome->store(Outcome::finish);
    panel->rowButton("Copy")->click();
    waitForOutcome(panel->model().coordinator());
    panel->rowButton("Edit")->click();
    EXPECT_EQ(appState.screen(), AppScreen(EditorScreen{package, report}));
    EXPECT_FALSE(appState.quickExportSession().has_value());
    EXPECT_TRUE(windowGoes());
}

TEST_F(QuickExportViewTest, ClosingTheWindowDuringAnExportCancelsItAndEndsTheSession)
{
    QuickExportView* panel = open(addPackage("Demo", 5));
    ASSERT_TRUE(panel);
    pipeline.outcome->store(Outcome::waitForCancel);
    panel->rowButton("Copy")->click();
    ASSERT_TRUE(panel->model().coordinator().state().is<ExportState::Exporting>());
    ExportCoordinator& coordinator = panel->model().coordinator();
    panel->window()->close(); // the window's own close button
    EXPECT_FALSE(appState.quickExportSession().has_value());
    // The export stopped: its worker ends (it only ends when cancelled).
    coordinator.waitForWorker();
    EXPECT_TRUE(windowGoes());
}

TEST_F(QuickExportViewTest, ARecordingThatCantBeOpenedSaysSoAndCloseEndsTheSession)
{
    testing::LogLines log;
    QuickExportView* panel = open(folder() / "Missing.pallastrome");
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->shownContent(), Content::loadError);
    EXPECT_EQ(panel->shownLoadError(), "Couldn't open this recording.");
    EXPECT_EQ(log.lines().filter("Quick export could not load project: ").size(), 1) << log.lines().join('\n').toStdString();
    panel->closeButton()->click();
    EXPECT_FALSE(appState.quickExportSession().has_value());
    EXPECT_TRUE(windowGoes());
}

TEST_F(QuickExportViewTest, ALoadForAnEarlierSessionIsDropped)
{
    // The session moves to another recording while the first one still loads, and the first load
    // ends last: the panel must show (and export) the second.
    const fs::path first = folder() / "First.pallastrome";
    fs::create_directories(first);
    RecordingProject withCamera = projectLasting(5);
    withCamera.media.camera = "camera.mov";
    ASSERT_TRUE(ProjectStore::save(withCamera, first).has_value());
    std::ofstream(first / "camera.mov") << "held until the second load has landed";
    const fs::path second = addPackage("Second", 7);

    auto release = std::make_shared<std::atomic<bool>>(false);
    auto firstChecked = std::make_shared<std::atomic<bool>>(false);
    QuickExportServices s = quickServices();
    s.isUsableVideo = [release, firstChecked](const fs::path&) {
        firstChecked->store(true);
        while (!release->load())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return true;
    };
    shellWindow = std::make_unique<testing::QuickExportTestWindow>(appState, exportSettings, s);
    appState.showQuickExport(first, std::nullopt);
    QuickExportView* panel = shellWindow->panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return firstChecked->load(); }, 10'000));
    appState.showQuickExport(second, std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel->shownContent() == Content::main; }, 10'000));
    EXPECT_EQ(panel->shownTitle(), "Second");
    release->store(true);
    LoadedEditorProject::loadPool().waitForDone();
    QTest::qWait(50);
    EXPECT_EQ(panel->shownTitle(), "Second");
    ASSERT_TRUE(panel->model().project());
    EXPECT_EQ(editedTimelineDuration(*panel->model().project()), 7.0);
}

} // namespace
} // namespace pal
