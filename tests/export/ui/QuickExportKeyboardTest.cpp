// The quick-export panel used with the keyboard alone: every control is a Tab stop with the focus
// ring that answers its keys, and Escape closes the settings popover first, then the panel itself.
#include "export/ui/QuickExportView.h"

#include "export/ui/ExportUiFixture.h"
#include "project/ProjectStore.h"
#include "support/KeyboardWalk.h"
#include "ui/tokens/DarkLook.h"
#include "ui/UiTestSupport.h"
#include "ui/controls/ButtonStyles.h"

#include <QAccessible>
#include <QLabel>

#include <gtest/gtest.h>

namespace pal {
namespace {

namespace fs = std::filesystem;

struct PanelOnItsOwn : testing::ExportUiFixture {
    std::unique_ptr<testing::QuickExportTestWindow> window;
    QuickExportView* panel = nullptr;

    PanelOnItsOwn()
    {
        applyDarkLook(*qApp);
        const fs::path package = folder() / "Standup.pallastrome";
        fs::create_directories(package);
        EXPECT_TRUE(ProjectStore::save(testing::projectLasting(42), package).has_value());
        QuickExportServices quick;
        quick.runner = pipeline.runner();
        quick.flow = services();
        quick.isUsableVideo = [](const fs::path&) { return true; };
        window = std::make_unique<testing::QuickExportTestWindow>(appState, exportSettings, std::move(quick));
        appState.showQuickExport(package, std::nullopt);
        panel = window->panel();
        EXPECT_TRUE(panel && QTest::qWaitFor([&] { return panel->shownContent() == QuickExportModel::Content::main; }, 10'000));
        EXPECT_TRUE(test::showActive(*window->window()));
    }
};

TEST(QuickExportKeyboard, ThePanelIsUsableFromTheKeyboardAlone)
{
    const test::WalkFindings found = test::walkScreen([] {
        auto screen = std::make_shared<PanelOnItsOwn>();
        QWidget* window = screen->window->window();
        return test::OpenScreen{screen, window};
    });
    EXPECT_EQ(test::walkProblems(found), "");
    for (const char* name : {"Export settings", "Close Quick Export", "Edit", "Copy", "Save"})
        EXPECT_TRUE(found.stops.contains(QString::fromUtf8(name))) << name << " in " << found.stops.join(", ").toStdString();
}

TEST(QuickExportKeyboard, ReturnInThePanelJustOpenedSaves)
{
    // Where the window puts the keyboard when it opens: Return there is "Save", not the first
    // control's key.
    PanelOnItsOwn screen;
    QuickExportView* panel = screen.panel;
    ASSERT_TRUE(panel);
    QWidget* focused = QApplication::focusWidget();
    QTest::keyClick(focused ? focused : screen.window->window(), Qt::Key_Return);
    EXPECT_FALSE(panel->isShowingSettings());
    EXPECT_EQ(screen.saveRequests.size(), 1u) << (focused ? focused->metaObject()->className() : "nothing focused");
}

TEST(QuickExportKeyboard, TheKeyboardStaysInTheRowFromSaveToTheExportsOutcome)
{
    // Saving from the keyboard replaces the row's buttons twice (while exporting, then with its
    // outcome): each time the row's main button takes the focus, and one more key goes on.
    using Outcome = testing::FakePipeline::Outcome;
    struct Case {
        const char* name;
        Outcome outcome;
        const char* focusedAtTheEnd;
        const char* afterItsKey; // the button focused once that one is pressed; nullptr: none pressed
    };
    const Case cases[] = {
        {"finished", Outcome::finish, "Done", nullptr},
        {"failed", Outcome::fail, "Try Again", "Save"},
        {"cancelled", Outcome::waitForCancel, "Dismiss", "Save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PanelOnItsOwn screen;
        QuickExportView* panel = screen.panel;
        ASSERT_TRUE(panel);
        screen.pipeline.outcome->store(c.outcome);
        const auto focusedText = [&] {
            const auto* button = qobject_cast<QAbstractButton*>(screen.window->window()->focusWidget());
            return button ? button->text().toStdString() : std::string("not a button");
        };
        // The key goes to the named button even where the focus is wrong, so that the export ends.
        const auto press = [&](const char* text) {
            EXPECT_EQ(focusedText(), text);
            QAbstractButton* button = panel->rowButton(QString::fromUtf8(text));
            ASSERT_TRUE(button) << text;
            QTest::keyClick(button, Qt::Key_Space);
        };
        panel->rowButton("Save")->setFocus(Qt::TabFocusReason);
        press("Save");
        ASSERT_EQ(screen.saveRequests.size(), 1u);
        screen.answerSave(screen.folder() / "Standup.mp4");
        ExportCoordinator& coordinator = panel->model().coordinator();
        if (c.outcome == Outcome::waitForCancel) {
            ASSERT_TRUE(coordinator.state().is<ExportState::Exporting>());
            press("Cancel");
        }
        testing::waitForOutcome(coordinator);
        EXPECT_EQ(focusedText(), c.focusedAtTheEnd);
        if (c.afterItsKey) {
            press(c.focusedAtTheEnd);
            EXPECT_EQ(focusedText(), c.afterItsKey);
        }
    }
}

TEST(QuickExportKeyboard, EscapeClosesTheSettingsPopoverFirstThenThePanelAndItsSession)
{
    PanelOnItsOwn screen;
    QuickExportView* panel = screen.panel;
    ASSERT_TRUE(panel);
    panel->settingsButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(panel->settingsButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isShowingSettings(); }, 5000));
    // The keys go to the open popover.
    QWidget* popover = QApplication::activePopupWidget();
    ASSERT_NE(popover, nullptr);
    QTest::keyClick(popover->focusWidget() ? popover->focusWidget() : popover, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isShowingSettings(); }, 5000));
    EXPECT_TRUE(screen.appState.quickExportSession().has_value()) << "only the popover closed";

    QTest::keyClick(panel->settingsButton(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.window->window(); }, 5000)) << "Escape closes the panel";
    EXPECT_FALSE(screen.appState.quickExportSession().has_value());
}

TEST(QuickExportKeyboard, EscapeWhereverTheKeyboardIsAndTheCloseButtonEndThePanelAndItsSession)
{
    enum class Way { escapeOnAControl, escapeWithNothingFocused, closeButton };
    for (const Way way : {Way::escapeOnAControl, Way::escapeWithNothingFocused, Way::closeButton}) {
        SCOPED_TRACE(int(way));
        PanelOnItsOwn screen;
        ASSERT_TRUE(screen.panel);
        QWidget* window = screen.window->window();
        switch (way) {
        case Way::escapeOnAControl:
            screen.panel->rowButton("Edit")->setFocus(Qt::TabFocusReason);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Way::escapeWithNothingFocused:
            if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            QTest::keyClick(window, Qt::Key_Escape);
            break;
        case Way::closeButton: {
            QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(screen.panel->dismissButton());
            EXPECT_EQ(heard->role(), QAccessible::Button);
            EXPECT_EQ(heard->text(QAccessible::Name), "Close Quick Export");
            heard->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            break;
        }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return !screen.window->window(); }, 5000));
        EXPECT_FALSE(screen.appState.quickExportSession().has_value());
    }
}

TEST(QuickExportLayout, ThePanelIsAsTallAsWhatItShows)
{
    PanelOnItsOwn screen;
    QuickExportView* panel = screen.panel;
    ASSERT_TRUE(panel);
    QCoreApplication::processEvents();
    // Between the detail line and the row of buttons lies only the layout's spacing, no empty room.
    const QWidget* save = panel->rowButton("Save");
    ASSERT_TRUE(save);
    const int buttonsTop = save->mapTo(panel, QPoint(0, 0)).y();
    QWidget* detail = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == panel->shownDetail())
            detail = label;
    ASSERT_TRUE(detail);
    const int detailBottom = detail->mapTo(panel, QPoint(0, detail->height())).y();
    EXPECT_LE(buttonsTop - detailBottom, 24);
    EXPECT_EQ(panel->width(), QuickExportView::contentSize.width());
    EXPECT_LT(panel->height(), QuickExportView::contentSize.height());
}

} // namespace
} // namespace pal
