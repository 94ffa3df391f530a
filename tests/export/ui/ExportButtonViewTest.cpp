#include "export/ui/ExportButtonView.h"

#include "export/ui/ExportSettingsForm.h"
#include "export/ui/ExportUiFixture.h"
#include "export/ui/ProgressRing.h"
#include "project/ProjectDocument.h"
#include "support/KeyboardWalk.h"
#include "support/ManualScheduler.h"
#include "ui/controls/OptionPickers.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

using testing::FakePipeline;
using testing::projectLasting;
using testing::waitForOutcome;
using Outcome = FakePipeline::Outcome;

class ExportButtonViewTest : public ::testing::Test, protected testing::ExportUiFixture {
protected:
    std::unique_ptr<ExportButtonView> makeView(double seconds)
    {
        document = std::make_unique<ProjectDocument>(projectLasting(seconds), folder() / "Demo.pallastrome", scheduler);
        auto view = std::make_unique<ExportButtonView>(*document, exportSettings, pipeline.runner(), notifications, services());
        view->show();
        return view;
    }
    void post(AppMenuCommand command) { postAppMenuCommand(notifications, command); }
    void click(QAbstractButton* button)
    {
        ASSERT_TRUE(button);
        button->click();
    }

    testing::ManualScheduler scheduler;
    std::unique_ptr<ProjectDocument> document;
};

TEST_F(ExportButtonViewTest, EachStateShowsItsRowAndItsWayBack)
{
    auto view = makeView(5);
    EXPECT_EQ(view->rowTexts(), QStringList{"Export"});

    pipeline.outcome->store(Outcome::waitForCancel);
    view->coordinator().start(document->project(), document->packagePath(),
                              exportSettings.configuration(folder() / "out.mp4"));
    view->coordinator().updateProgress(0.426);
    EXPECT_EQ(view->rowTexts(), (QStringList{"Exporting 42%", "Cancel"}));
    view->coordinator().updateProgress(0.999);
    EXPECT_EQ(view->rowTexts(), (QStringList{"Exporting 99%", "Cancel"}));
    EXPECT_EQ(view->findChild<ProgressRing*>()->accessibleDescription(), "99 percent");

    // "exportProject" while the export runs does nothing.
    post(AppMenuCommand::exportProject);
    EXPECT_FALSE(view->isShowingOptions());

    click(view->rowButton("Cancel"));
    waitForOutcome(view->coordinator());
    EXPECT_EQ(view->rowTexts(), (QStringList{"Export cancelled", "Dismiss"}));
    click(view->rowButton("Dismiss"));
    EXPECT_EQ(view->rowTexts(), QStringList{"Export"});

    pipeline.outcome->store(Outcome::fail);
    view->coordinator().start(document->project(), document->packagePath(),
                              exportSettings.configuration(folder() / "out.mp4"));
    waitForOutcome(view->coordinator());
    EXPECT_EQ(view->rowTexts(), (QStringList{"Export failed. Check disk space and try again.", "Try Again"}));
    click(view->rowButton("Try Again"));
    EXPECT_EQ(view->rowTexts(), QStringList{"Export"});
    EXPECT_EQ(pipeline.runs->size(), 2u); // nothing restarted by itself
}

// Deleting a focused button hands the keys to whatever Qt picks next: after an export that was the
// editor's way back, and Space (play) left the editor.
TEST_F(ExportButtonViewTest, TheKeysStayOnTheRowsMainButtonAcrossItsStatesAndAreNotTakenFromElsewhere)
{
    QWidget host;
    auto* field = new QLineEdit(&host);
    auto view = makeView(5);
    view->setParent(&host);
    host.show();
    const auto focused = [&] { return host.focusWidget(); };

    view->rowButton("Export")->setFocus();
    pipeline.outcome->store(Outcome::waitForCancel);
    view->coordinator().start(document->project(), document->packagePath(),
                              exportSettings.configuration(folder() / "out.mp4"));
    EXPECT_EQ(focused(), view->rowButton("Cancel"));
    view->coordinator().updateProgress(0.5); // a progress step keeps the row and its focus
    EXPECT_EQ(focused(), view->rowButton("Cancel"));
    click(view->rowButton("Cancel"));
    waitForOutcome(view->coordinator());
    EXPECT_EQ(focused(), view->rowButton("Dismiss"));
    click(view->rowButton("Dismiss"));
    EXPECT_EQ(focused(), view->rowButton("Export"));

    pipeline.outcome->store(Outcome::finish);
    view->coordinator().start(document->project(), document->packagePath(),
                              exportSettings.configuration(folder() / "done.mp4"));
    waitForOutcome(view->coordinator());
    EXPECT_EQ(focused(), view->rowButton("Done"));

    // With the keys elsewhere, the row's changes leave them there.
    click(view->rowButton("Done"));
    field->setFocus();
    pipeline.outcome->store(Outcome::fail);
    view->coordinator().start(document->project(), document->packagePath(),
                              exportSettings.configuration(folder() / "again.mp4"));
    waitForOutcome(view->coordinator());
    ASSERT_TRUE(view->rowButton("Try Again"));
    EXPECT_EQ(focused(), field);
}

TEST_F(ExportButtonViewTest, TheOptionsPopoverExportsToAFileOrCopies)
{
    exportSettings.setFormat(ExportFormat::mp4);
    auto view = makeView(5);
    click(view->rowButton("Export"));
    ASSERT_TRUE(view->isShowingOptions());
    ASSERT_TRUE(view->optionsForm());
    EXPECT_EQ(view->optionsForm()->rowTitles().size(), 4u);
    // The description follows the format picked in the form, right under the title, and the
    // popover fits the rows it has: the GIF options (a row fewer) leave no spare height between them.
    QWidget* popover = view->optionsPopover();
    const auto label = [&](const QString& text) -> QLabel* {
        for (auto* shown : popover->findChildren<QLabel*>())
            if (shown->text() == text)
                return shown;
        return nullptr;
    };
    const QString formatDescriptions[] = {"Renders the complete project with mixed audio.",
                                          "Renders a looping GIF. GIF exports do not include audio."};
    QLabel* title = label("Export");
    ASSERT_TRUE(title);
    const int mp4Height = popover->height();
    for (const int format : {1, 0}) {
        SCOPED_TRACE(format);
        view->optionsForm()->formatPicker()->chooseOption(format);
        QApplication::processEvents();
        QLabel* description = label(formatDescriptions[format]);
        ASSERT_TRUE(description);
        EXPECT_EQ(description->geometry().top() - title->geometry().bottom(), 3); // the header's spacing
        EXPECT_EQ(popover->height() < mp4Height, format == 1);
    }
    EXPECT_EQ(popover->height(), mp4Height);

    // Return is "Export to File": the popover closes and the save dialog asks.
    QTest::keyClick(view->optionsForm(), Qt::Key_Return);
    EXPECT_FALSE(view->isShowingOptions());
    ASSERT_EQ(saveRequests.size(), 1u);
    EXPECT_EQ(saveRequests[0].proposedName, "Demo.mp4");
    answerSave(folder() / "Demo.mp4");
    waitForOutcome(view->coordinator());
    EXPECT_EQ(view->rowTexts(), (QStringList{"Exported", "Show in File Manager", "Done"}));
    click(view->rowButton("Done"));

    click(view->rowButton("Export"));
    click(view->optionsButton("Copy Export"));
    waitForOutcome(view->coordinator());
    EXPECT_EQ(view->rowTexts(), (QStringList{"Copied", "Show in File Manager", "Done"}));
    ASSERT_EQ(clipboard.size(), 1u);
    click(view->rowButton("Done"));

    // A following file export reads as an export again.
    post(AppMenuCommand::quickExportToFile);
    answerSave(folder() / "Again.mp4");
    waitForOutcome(view->coordinator());
    EXPECT_EQ(view->rowTexts().front(), "Exported");
}

TEST_F(ExportButtonViewTest, InTheOptionsPopoverTabGoesRoundNamedControlsWithTheRingAndAScreenReaderFindsTheFocus)
{
    auto view = makeView(5);
    view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    click(view->rowButton("Export"));
    ASSERT_TRUE(view->isShowingOptions());
    QWidget* popover = view->optionsPopover()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
    QStringList stops;
    QStringList withoutRing;
    test::walkTabStops(*popover, [&](QWidget* stop, const QImage& before, const QImage& after) {
        stops << test::controlName(stop);
        if (test::newRingPixels(*popover, stop, before, after) < test::minimumRingPixels)
            withoutRing << test::controlName(stop);
    });
    ASSERT_GE(stops.size(), 3) << stops.join(", ").toStdString();
    EXPECT_TRUE(withoutRing.isEmpty()) << withoutRing.join(", ").toStdString();

    // The last stop: focused to a screen reader, and found by walking down from the application as
    // a reader does when it hears of the focus.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused && popover->isAncestorOf(focused));
    QAccessibleInterface* control = QAccessible::queryAccessibleInterface(focused);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->text(QAccessible::Name).isEmpty());
    EXPECT_TRUE(control->state().focused);
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(popover);
    EXPECT_GE(application->indexOfChild(window), 0) << "the popover is not among the application's windows";
    bool reached = false;
    for (int i = 0; i < application->childCount(); ++i)
        reached = reached || application->child(i) == window;
    EXPECT_TRUE(reached);
    QAccessibleInterface* up = control;
    for (int depth = 0; up && up != window && depth < 30; ++depth)
        up = up->parent();
    EXPECT_EQ(up, window) << "the control's parents lead to its popover";
}

TEST_F(ExportButtonViewTest, ALongGifAsksFromBothButtonsAndBothMenuCommands)
{
    exportSettings.setFormat(ExportFormat::gif);
    auto view = makeView(61);
    const std::vector<std::function<void()>> requests{
        [&] {
            click(view->rowButton("Export"));
            click(view->optionsButton("Export to File"));
        },
        [&] {
            click(view->rowButton("Export"));
            click(view->optionsButton("Copy Export"));
        },
        [&] { post(AppMenuCommand::quickExportToFile); },
        [&] { post(AppMenuCommand::quickExportToClipboard); },
    };
    for (const auto& request : requests) {
        request();
        QMessageBox* alert = view->largeGIFAlert();
        ASSERT_TRUE(alert);
        EXPECT_EQ(alert->text(), "Large GIF");
        EXPECT_EQ(alert->informativeText(),
                  "GIFs longer than 60 seconds can take significantly longer to export and produce very large files.");
        EXPECT_FALSE(view->isShowingOptions());
        alert->button(QMessageBox::Cancel)->click();
        EXPECT_FALSE(view->largeGIFAlert());
    }
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(pipeline.runs->empty());
    EXPECT_EQ(view->rowTexts(), QStringList{"Export"});

    post(AppMenuCommand::quickExportToClipboard);
    ASSERT_TRUE(view->largeGIFAlert());
    for (auto* button : view->largeGIFAlert()->buttons())
        if (button->text() == "Continue")
            button->click();
    waitForOutcome(view->coordinator());
    EXPECT_EQ(pipeline.runs->size(), 1u);
    EXPECT_EQ(view->rowTexts().front(), "Copied");
}

TEST_F(ExportButtonViewTest, AGifOfExactlyAMinuteAndAnyMp4StartAtOnce)
{
    for (const auto& [format, seconds] : {std::pair{ExportFormat::gif, 60.0}, std::pair{ExportFormat::mp4, 600.0}}) {
        exportSettings.setFormat(format);
        auto view = makeView(seconds);
        post(AppMenuCommand::quickExportToClipboard);
        EXPECT_FALSE(view->largeGIFAlert());
        EXPECT_TRUE(view->coordinator().state().is<ExportState::Exporting>());
        waitForOutcome(view->coordinator());
    }
    EXPECT_EQ(pipeline.runs->size(), 2u);
}

TEST_F(ExportButtonViewTest, MenuCommandsOpenTheOptionsOnlyWhenIdle)
{
    auto view = makeView(5);
    post(AppMenuCommand::renameProject);
    post(AppMenuCommand::exportCurrentFrameAsImage);
    EXPECT_FALSE(view->isShowingOptions());
    post(AppMenuCommand::exportProject);
    EXPECT_TRUE(view->isShowingOptions());
    view->hideOptions();

    post(AppMenuCommand::quickExportToClipboard);
    waitForOutcome(view->coordinator());
    post(AppMenuCommand::exportProject); // a result is shown
    post(AppMenuCommand::quickExportToFile);
    EXPECT_FALSE(view->isShowingOptions());
    EXPECT_TRUE(saveRequests.empty());
}

} // namespace
} // namespace pal
