#include "settings/SettingsHarness.h"

#include "appstate/ShortcutKeyCatcher.h"
#include "settings/ShortcutRecorderControl.h"
#include "settings/ShortcutsSettingsContent.h"
#include "ui/controls/MicroLabel.h"
#include "ui/controls/PanelSection.h"

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using A = ShortcutAction;

class ShortcutsPageTest : public ::testing::Test {
protected:
    ShortcutsPageTest()
        : view(harness.openView(SettingsCategory::shortcuts))
        , page(view->shortcutsContent())
    {
    }

    // What another run of the program would load.
    std::map<ShortcutAction, ShortcutBinding> storedBindings() const
    {
        const auto file = harness.reread();
        return ShortcutSettingsStore(*file).bindings();
    }

    // Keys typed on the keyboard: through the window, as the platform delivers them.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(view->windowHandle(), Qt::Key(key), modifiers);
    }

    // One key going down or up, without the modifier presses a click would add around it.
    void keyEvent(bool press, int key, Qt::KeyboardModifiers modifiers)
    {
        QTest::simulateEvent(view->windowHandle(), press, key, modifiers, QString(), false);
    }

    void record(A action, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(page->recorder(action), Qt::LeftButton);
        EXPECT_TRUE(page->recorder(action)->isRecording());
        type(key, modifiers);
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsView> view;
    ShortcutsSettingsContent* page;
};

TEST_F(ShortcutsPageTest, OneSectionPerCategoryWithItsActionsInOrder)
{
    const auto& sections = page->sections();
    ASSERT_EQ(sections.size(), 4u);
    for (std::size_t i = 0; i < sections.size(); ++i)
        EXPECT_EQ(sections[i]->findChild<MicroLabel*>()->text(), shortcutCategoryTitle(ShortcutCategory(i)));
    // Rows follow the action order inside their section: Previous Frame comes after Enter Preview Mode.
    const auto top = [&](A action) { return page->recorder(action)->mapTo(page, QPoint()).y(); };
    EXPECT_LT(top(A::togglePlayback), top(A::enterPreviewMode));
    EXPECT_LT(top(A::enterPreviewMode), top(A::stepFrameBackward));
    EXPECT_LT(top(A::stepFiveSecondsForward), top(A::copyCurrentFrame)) << "editing follows playback";
    EXPECT_EQ(page->recorder(A::undo)->shownText(), "Ctrl+Z");
    EXPECT_EQ(page->recorder(A::viewportZoomWithScroll)->shownText(), "Ctrl+Scroll");
}

TEST_F(ShortcutsPageTest, ARecordedKeyIsStoredAndARefusedOneStoresNothing)
{
    struct Case {
        const char* name;
        A action;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString shown;
        std::optional<QString> message;
    };
    const std::vector<Case> cases{
        {"a free combination", A::undo, Qt::Key_K, Qt::ControlModifier, "Ctrl+K", std::nullopt},
        {"another action's keys", A::cutAtPlayhead, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "C",
         "Already used by “Redo”."},
        {"keys that type nothing", A::togglePlayback, Qt::Key_F5, Qt::NoModifier, "F5", std::nullopt},
        {"Tab is a key like any other", A::copyCurrentFrame, Qt::Key_Tab, Qt::AltModifier, "Alt+Tab", std::nullopt},
        {"Escape cancels", A::redo, Qt::Key_Escape, Qt::NoModifier, "Ctrl+Shift+Z", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = harness.shortcuts.bindings();
        record(c.action, c.key, c.modifiers);
        ShortcutRecorderControl* recorder = page->recorder(c.action);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(recorder->shownText(), c.shown);
        EXPECT_EQ(page->messageLabel(c.action)->message(), c.message);
        if (c.message || c.key == Qt::Key_Escape) {
            EXPECT_EQ(harness.shortcuts.bindings(), before);
        }
        EXPECT_EQ(storedBindings(), harness.shortcuts.bindings());
    }
    EXPECT_TRUE(page->restoreButton(A::undo)->isVisibleTo(page));
    EXPECT_FALSE(page->restoreButton(A::cutAtPlayhead)->isVisibleTo(page));
}

TEST_F(ShortcutsPageTest, WhileRecordingTheProgramsOwnShortcutsStayQuiet)
{
    // The editor's in-window shortcuts and a menu item on the same keys as the recorded combination.
    int undos = 0;
    int menuPresses = 0;
    new ShortcutKeyCatcher(view.get(), &harness.shortcuts, {{A::undo, [&] { ++undos; }}});
    auto* menuItem = new QAction(view.get());
    menuItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    view->addAction(menuItem);
    QObject::connect(menuItem, &QAction::triggered, [&] { ++menuPresses; });

    type(Qt::Key_K, Qt::ControlModifier);
    type(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(menuPresses, 1) << "the shortcuts work while nothing records";
    ASSERT_EQ(undos, 1);

    record(A::togglePlayback, Qt::Key_K, Qt::ControlModifier);
    record(A::enterPreviewMode, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(menuPresses, 1);
    EXPECT_EQ(undos, 1);
    EXPECT_EQ(harness.shortcuts.keyboardBinding(A::togglePlayback),
              KeyboardShortcutBinding("k", ShortcutModifiers{ShortcutModifiers::command}));
    EXPECT_EQ(page->messageLabel(A::enterPreviewMode)->message(), "Already used by “Undo”.");
}

TEST_F(ShortcutsPageTest, ZoomWithScrollRecordsTheModifiersHeldUntilTheFirstIsLetGo)
{
    ShortcutRecorderControl* recorder = page->recorder(A::viewportZoomWithScroll);
    QTest::mouseClick(recorder, Qt::LeftButton);
    keyEvent(true, Qt::Key_Alt, Qt::AltModifier);
    keyEvent(true, Qt::Key_Shift, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(recorder->shownText(), "Alt+Shift+Scroll");
    // A key that is not a modifier is refused without ending the recording.
    keyEvent(true, Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier);
    keyEvent(false, Qt::Key_A, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(page->messageLabel(A::viewportZoomWithScroll)->message(), "Hold one or more modifier keys, then let go.");
    keyEvent(false, Qt::Key_Shift, Qt::AltModifier);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(harness.shortcuts.scrollModifiers(A::viewportZoomWithScroll),
              ShortcutModifiers{ShortcutModifiers::option | ShortcutModifiers::shift});
    EXPECT_EQ(recorder->shownText(), "Alt+Shift+Scroll");
    EXPECT_EQ(page->messageLabel(A::viewportZoomWithScroll)->message(), std::nullopt);
    EXPECT_EQ(storedBindings(), harness.shortcuts.bindings());
}

TEST_F(ShortcutsPageTest, AClickElsewhereCancelsRecording)
{
    ShortcutRecorderControl* recorder = page->recorder(A::undo);
    QTest::mouseClick(recorder, Qt::LeftButton);
    ASSERT_TRUE(recorder->isRecording());
    QTest::mouseClick(page->recorder(A::redo), Qt::LeftButton);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(page->recorder(A::redo)->isRecording());
    // A second click on the recording pill stops it.
    QTest::mouseClick(page->recorder(A::redo), Qt::LeftButton);
    EXPECT_FALSE(page->recorder(A::redo)->isRecording());
    EXPECT_EQ(harness.shortcuts.bindings(), ShortcutSettingsStore::defaultBindings());
}

TEST_F(ShortcutsPageTest, RestoringADefaultThatAnotherActionHoldsIsRefused)
{
    record(A::undo, Qt::Key_K, Qt::ControlModifier);
    record(A::cutAtPlayhead, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(harness.shortcuts.keyboardBinding(A::cutAtPlayhead).linuxDisplayText(), "Ctrl+Z");

    QTest::mouseClick(page->restoreButton(A::undo), Qt::LeftButton);
    EXPECT_EQ(page->messageLabel(A::undo)->message(), "The default shortcut is used by “Cut at Playhead”.");
    EXPECT_EQ(page->recorder(A::undo)->shownText(), "Ctrl+K");

    QTest::mouseClick(page->restoreButton(A::cutAtPlayhead), Qt::LeftButton);
    QTest::mouseClick(page->restoreButton(A::undo), Qt::LeftButton);
    EXPECT_EQ(page->recorder(A::undo)->shownText(), "Ctrl+Z");
    EXPECT_EQ(page->messageLabel(A::undo)->message(), std::nullopt);
    EXPECT_FALSE(page->restoreButton(A::undo)->isVisibleTo(page));
    EXPECT_EQ(storedBindings(), ShortcutSettingsStore::defaultBindings());
}

TEST_F(ShortcutsPageTest, ResetAllRewritesEveryDefault)
{
    record(A::undo, Qt::Key_K, Qt::ControlModifier);
    record(A::toggleRecording, Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    record(A::togglePlayback, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(page->messageLabel(A::togglePlayback)->message()) << "a refusal to clear";
    QTest::mouseClick(page->recorder(A::viewportZoomWithScroll), Qt::LeftButton);
    keyEvent(true, Qt::Key_Alt, Qt::AltModifier);
    keyEvent(false, Qt::Key_Alt, Qt::NoModifier);
    QTest::mouseClick(page->recorder(A::redo), Qt::LeftButton);
    ASSERT_NE(harness.shortcuts.bindings(), ShortcutSettingsStore::defaultBindings());

    QTest::mouseClick(page->resetAllButton(), Qt::LeftButton);
    EXPECT_EQ(harness.shortcuts.bindings(), ShortcutSettingsStore::defaultBindings());
    EXPECT_FALSE(page->recorder(A::redo)->isRecording());
    // The whole table is written, not just the entries that had changed.
    const auto file = harness.reread();
    const auto stored = file->string(std::string(ShortcutSettingsStore::standardStorageKey));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, ShortcutSettingsStore::encode(ShortcutSettingsStore::defaultBindings()));
    for (const A action : allCases<A>()) {
        SCOPED_TRACE(std::string(rawValue(action)));
        EXPECT_FALSE(page->restoreButton(action)->isVisibleTo(page));
        EXPECT_EQ(page->messageLabel(action)->message(), std::nullopt);
    }
    EXPECT_EQ(page->recorder(A::toggleRecording)->shownText(), "Super+Shift+R");
}

} // namespace
} // namespace pal
