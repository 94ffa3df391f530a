// The recorder used with the keyboard alone and heard through a screen reader: every control is a Tab
// stop that shows the focus ring and answers Space or Return, what opens closes on Escape, and each
// control is heard as what it is under a name of its own.
#include "recorder/ShutterButton.h"
#include "recorder/layout/CompactButtons.h"
#include "recorder/layout/CompactRecorderBar.h"
#include "recorder/layout/FullRecorderLayout.h"
#include "recorder/layout/LayoutFixtures.h"
#include "recorder/sources/CaptureSourcePickerView.h"
#include "support/KeyboardWalk.h"
#include "ui/controls/FocusRing.h"
#include "ui/controls/ToggleRows.h"
#include "ui/UiTestSupport.h"
#include "ui/tokens/DarkLook.h"

#include <gtest/gtest.h>

#include <QAccessible>

namespace pal {
namespace {

struct RecorderOnItsOwn {
    test::ScreenFixture fixture;
    std::unique_ptr<RecorderScreenModel> model;
    std::unique_ptr<RecorderView> view;
};

std::shared_ptr<RecorderOnItsOwn> makeRecorder(RecorderPresentation presentation, bool screenRecordingAllowed = true)
{
    applyDarkLook(*qApp);
    auto screen = std::make_shared<RecorderOnItsOwn>();
    test::ScreenFixture& fixture = screen->fixture;
    fixture.withWindows({test::appWindow(7, "editor", "Notes"), test::appWindow(9, "browser", "Docs")});
    if (!screenRecordingAllowed)
        fixture.refuse(PermissionKind::screenRecording);
    fixture.refuse(PermissionKind::microphone);
    fixture.permissions.refresh();
    fixture.load();
    fixture.appState.setRecorderPresentation(presentation);
    screen->model = std::make_unique<RecorderScreenModel>(fixture.parts());
    screen->model->prepareOnAppear();
    screen->view = std::make_unique<RecorderView>(*screen->model, fixture.parts());
    screen->view->resize(presentation == RecorderPresentation::full ? QSize(1280, 860) : QSize(620, 78));
    EXPECT_TRUE(test::showActive(*screen->view));
    return screen;
}

test::OpenScreen openRecorder(RecorderPresentation presentation, bool screenRecordingAllowed = true)
{
    auto screen = makeRecorder(presentation, screenRecordingAllowed);
    QWidget* window = screen->view.get();
    return {screen, window};
}

TEST(RecorderKeyboard, TheFullRecorderIsUsableFromTheKeyboardAlone)
{
    const test::WalkFindings found = test::walkScreen([] { return openRecorder(RecorderPresentation::full); });
    EXPECT_EQ(test::walkProblems(found), "");
    for (const char* name : {"Start Recording", "Window", "Record", "Open Compact Recorder", "Display 1 (1920×1080)"})
        EXPECT_TRUE(found.stops.contains(QString::fromUtf8(name))) << name << " in " << found.stops.join(", ").toStdString();
}

TEST(RecorderKeyboard, TheFullRecorderWithoutScreenRecordingIsUsableFromTheKeyboardAlone)
{
    const test::WalkFindings found = test::walkScreen([] { return openRecorder(RecorderPresentation::full, false); });
    EXPECT_EQ(test::walkProblems(found), "");
    EXPECT_TRUE(found.stops.contains("Continue with Screen Recording")) << found.stops.join(", ").toStdString();
}

TEST(RecorderKeyboard, TheCompactBarIsUsableFromTheKeyboardAlone)
{
    const test::WalkFindings found = test::walkScreen([] { return openRecorder(RecorderPresentation::compact); });
    EXPECT_EQ(test::walkProblems(found), "");
    for (const char* name : {"Display", "Window", "Area", "Device", "Microphone", "Return to the full recorder"})
        EXPECT_TRUE(found.stops.contains(QString::fromUtf8(name))) << name << " in " << found.stops.join(", ").toStdString();
}

TEST(RecorderKeyboard, EscapeClosesTheCompactSourcePopoverAndTheKeyboardReachesItsRows)
{
    auto screen = makeRecorder(RecorderPresentation::compact);
    CompactRecorderBar* bar = screen->view->compactBar();
    ASSERT_NE(bar, nullptr);
    bar->sourceButton(CaptureSourceKind::window)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar->sourceButton(CaptureSourceKind::window), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->popover() && bar->popover()->isVisible(); }, 5000));
    EXPECT_EQ(screen->model->compactSourcePickerKind(), CaptureSourceKind::window);
    // Choosing Window lists the windows afresh; the rows are there once that is done.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const auto rows = bar->popover()->rows();
        return bar->popover()->bodyState() == "list" && !rows.empty() && rows.front()->isVisible();
    }, 5000));
    // The keyboard goes to the open popover: Tab walks its rows, Return picks the one with focus.
    QWidget* popover = QApplication::activePopupWidget();
    ASSERT_EQ(popover, bar->popover());
    const auto keyToPopover = [&](Qt::Key key) {
        QTest::keyClick(popover->focusWidget() ? popover->focusWidget() : popover, key);
    };
    QStringList rows;
    for (int i = 0; i < 4; ++i) {
        keyToPopover(Qt::Key_Tab);
        rows << test::controlName(popover->focusWidget());
    }
    EXPECT_TRUE(rows.contains("Notes")) << rows.join(", ").toStdString();
    EXPECT_TRUE(rows.contains("Docs")) << rows.join(", ").toStdString();

    keyToPopover(Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->popover() || !bar->popover()->isVisible(); }, 5000));
    EXPECT_EQ(screen->model->compactSourcePickerKind(), std::nullopt);
}

// The source list is made when its kind is chosen and again whenever the selection changes: its rows
// and the area button come straight after the tiles in the Tab order, as on screen, and a row chosen
// with the keyboard keeps the focus instead of sending it back to the top of the window.
TEST(RecorderKeyboard, TheSourceListFollowsTheTilesInTheTabOrderAndAChosenRowKeepsTheFocus)
{
    struct Case {
        CaptureSourceKind kind;
        QStringList stopsAfterTiles;
    };
    const Case cases[] = {
        {CaptureSourceKind::window, {"Docs", "Notes"}},
        {CaptureSourceKind::area, {"Select Area\u2026"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sourceKindTitle(c.kind).toStdString());
        auto screen = makeRecorder(RecorderPresentation::full);
        auto* picker = screen->view->fullLayout()->findChild<CaptureSourcePickerView*>();
        ASSERT_NE(picker, nullptr);
        picker->tile(c.kind)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(picker->tile(c.kind), Qt::Key_Space);
        // Once the new content shows and the old one is gone.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const bool shown = c.kind == CaptureSourceKind::area ? picker->areaButton() && picker->areaButton()->isVisible()
                                                                 : !picker->rows().empty() && picker->rows().front()->isVisible();
            return picker->kind() == c.kind && shown && picker->findChildren<SelectableRow*>().size() == picker->rows().size();
        }, 5000));
        QWidget* lastTile = picker->tile(CaptureSourceKind::iosDevice);
        lastTile->setFocus(Qt::TabFocusReason);
        QStringList stops;
        for (int i = 0; i < c.stopsAfterTiles.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            stops << test::controlName(QApplication::focusWidget());
        }
        EXPECT_EQ(stops, c.stopsAfterTiles);
    }

    auto screen = makeRecorder(RecorderPresentation::full);
    auto* picker = screen->view->fullLayout()->findChild<CaptureSourcePickerView*>();
    ASSERT_NE(picker, nullptr);
    picker->setKind(CaptureSourceKind::window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return picker->rows().size() == 2 && picker->rows().back()->isVisible(); }, 5000));
    picker->rows().back()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(picker->rows().back(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return picker->rows().size() == 2 && picker->rows().back()->isChecked() && picker->rows().back()->isVisible();
    }, 5000));
    EXPECT_EQ(QApplication::focusWidget(), picker->rows().back()) << "the chosen row keeps the focus";
    EXPECT_TRUE(showsFocusRing(*picker->rows().back()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(test::controlName(QApplication::focusWidget()), "Docs") << "and Shift+Tab goes to the row above";
}

TEST(RecorderScreenReader, ControlsAreHeardAsWhatTheyAre)
{
    // Roles, where a plain button was heard as a check box.
    auto full = makeRecorder(RecorderPresentation::full);
    FullRecorderLayout* layout = full->view->fullLayout();
    const auto roleOf = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->role(); };
    const auto stateOf = [](QWidget* widget) { return QAccessible::queryAccessibleInterface(widget)->state(); };
    EXPECT_EQ(roleOf(layout->compactButton()), QAccessible::Button);
    EXPECT_EQ(roleOf(layout->rail()->button(RailDestination::record)), QAccessible::PageTab);
    EXPECT_TRUE(stateOf(layout->rail()->button(RailDestination::record)).selected);
    EXPECT_FALSE(stateOf(layout->rail()->button(RailDestination::projects)).selected);
    EXPECT_EQ(roleOf(layout->rail()), QAccessible::PageTabList);
    auto* picker = layout->findChild<CaptureSourcePickerView*>();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(roleOf(picker->tile(CaptureSourceKind::window)), QAccessible::RadioButton);
    EXPECT_TRUE(stateOf(picker->tile(CaptureSourceKind::display)).checked);
    auto* shutter = layout->findChild<ShutterButton*>();
    ASSERT_NE(shutter, nullptr);
    EXPECT_EQ(roleOf(shutter), QAccessible::Button);
    EXPECT_TRUE(stateOf(shutter).focusable);

    auto compact = makeRecorder(RecorderPresentation::compact);
    CompactRecorderBar* bar = compact->view->compactBar();
    EXPECT_EQ(roleOf(bar->returnButton()), QAccessible::Button);
    EXPECT_EQ(roleOf(bar->sourceButton(CaptureSourceKind::display)), QAccessible::RadioButton);
    EXPECT_TRUE(stateOf(bar->sourceButton(CaptureSourceKind::display)).checked);
    EXPECT_FALSE(stateOf(bar->sourceButton(CaptureSourceKind::window)).checked);
}

TEST(RecorderKeyboard, ReturnOnAFocusedControlActsOnThatControlNotOnTheRecordShortcut)
{
    auto screen = makeRecorder(RecorderPresentation::full);
    FullRecorderLayout* layout = screen->view->fullLayout();
    QWidget* compactButton = layout->compactButton();
    compactButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(compactButton, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return screen->fixture.appState.recorderPresentation() == RecorderPresentation::compact; }, 5000));
    EXPECT_TRUE(screen->fixture.session.starts.empty()) << "Return went to the focused button, not to Start";
}

} // namespace
} // namespace pal
