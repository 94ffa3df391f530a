#include "settings/SettingsHarness.h"

#include "platform/input/GlobalKeyGrabs.h"
#include "settings/ShortcutRecorderControl.h"
#include "settings/ShortcutsSettingsContent.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QTest>

#include <gtest/gtest.h>

namespace pal {
namespace {

using A = ShortcutAction;

class StartStopShortcutTest : public ::testing::Test {
protected:
    StartStopShortcutTest()
        : view(harness.openView(SettingsCategory::shortcuts, true))
        , page(view->shortcutsContent())
    {
    }

    void record(A action, int key, Qt::KeyboardModifiers modifiers)
    {
        QTest::mouseClick(page->recorder(action), Qt::LeftButton);
        QTest::keyClick(view->windowHandle(), Qt::Key(key), modifiers);
    }

    // Another X client: whatever it can grab, nobody else holds.
    static std::unique_ptr<GlobalKeyGrabs> otherClient()
    {
        auto grabs = GlobalKeyGrabs::open();
        EXPECT_TRUE(grabs.has_value()) << (grabs ? "" : grabs.error());
        return grabs ? std::move(*grabs) : nullptr;
    }

    test::SettingsHarness harness;
    std::unique_ptr<SettingsView> view;
    ShortcutsSettingsContent* page;
};

const auto ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST_F(StartStopShortcutTest, ACombinationThatCannotBeAGlobalShortcutIsRefusedAndNothingIsStored)
{
    const auto other = otherClient();
    ASSERT_TRUE(other);
    const ShortcutModifiers commandShift{ShortcutModifiers::command | ShortcutModifiers::shift};
    ASSERT_TRUE(other->grab(1, XKB_KEY_t, GlobalHotKeyManager::grabModifiers(commandShift)));

    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString message;
    };
    const std::vector<Case> cases{
        {"Left Arrow", Qt::Key_Left, ctrlShift, "Choose a printable key or Space."},
        {"a function key", Qt::Key_F5, Qt::ControlModifier, "Choose a printable key or Space."},
        {"no modifier", Qt::Key_G, Qt::NoModifier, "The global recording shortcut needs at least one modifier."},
        {"held by another X client", Qt::Key_T, ctrlShift,
         "This shortcut is already reserved by the desktop or another app."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record(A::toggleRecording, c.key, c.modifiers);
        EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), c.message);
        EXPECT_TRUE(page->messageLabel(A::toggleRecording)->isVisible());
        EXPECT_EQ(page->recorder(A::toggleRecording)->shownText(), "Super+Shift+R");
        EXPECT_EQ(harness.shortcuts.bindings(), ShortcutSettingsStore::defaultBindings());
        EXPECT_FALSE(harness.reread()->contains(ShortcutSettingsStore::standardStorageKey)) << "nothing was saved";
    }
    other->release(1);

    // A free combination is kept, and checking it left no grab behind.
    record(A::toggleRecording, Qt::Key_Y, ctrlShift);
    EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), std::nullopt);
    EXPECT_EQ(page->recorder(A::toggleRecording)->shownText(), "Ctrl+Shift+Y");
    EXPECT_EQ(harness.shortcuts.keyboardBinding(A::toggleRecording), KeyboardShortcutBinding("y", commandShift));
    EXPECT_TRUE(other->grab(2, XKB_KEY_y, GlobalHotKeyManager::grabModifiers(commandShift)));
    other->release(2);
}

TEST_F(StartStopShortcutTest, ARecordingShortcutOfAnotherActionIsReportedAsUsedAndKeepsItsHotKey)
{
    GlobalHotKeyManager& hotKeys = harness.hotKeys();
    hotKeys.registerSupplementalHotKeys(harness.shortcuts.keyboardBinding(A::pauseResumeRecording),
                                        harness.shortcuts.keyboardBinding(A::addRecordingFlag));
    // Pause / Resume: Ctrl+Alt+Super+P.
    record(A::toggleRecording, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), "Already used by “Pause / Resume Recording”.");
    EXPECT_EQ(harness.shortcuts.bindings(), ShortcutSettingsStore::defaultBindings());

    // The pause hot key is still ours: another client cannot take it.
    const auto other = otherClient();
    ASSERT_TRUE(other);
    const ShortcutModifiers all{ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::command};
    EXPECT_FALSE(other->grab(1, XKB_KEY_p, GlobalHotKeyManager::grabModifiers(all)));
}

TEST_F(StartStopShortcutTest, WhyTheStartStopHotKeyIsNotRegisteredShowsUnderItsRow)
{
    GlobalHotKeyManager& hotKeys = harness.hotKeys();
    hotKeys.registerBinding(KeyboardShortcutBinding("\xEF\x9C\x82", ShortcutModifiers{ShortcutModifiers::command}));
    EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), "This key can't be registered as a global shortcut.");

    hotKeys.registerBinding(harness.shortcuts.keyboardBinding(A::toggleRecording));
    EXPECT_EQ(hotKeys.registrationError(), std::nullopt);
    EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), std::nullopt);
    EXPECT_FALSE(page->messageLabel(A::toggleRecording)->isVisible());
}

} // namespace
} // namespace pal
