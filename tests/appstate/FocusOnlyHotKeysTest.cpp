// The recording shortcuts on a desktop that gives no application global shortcuts (a Wayland
// desktop without the shortcuts portal): they work while the application has the focus, and the
// registration says that this is all they do.
#include "appstate/GlobalHotKeyManager.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace pal {
namespace {

KeyboardShortcutBinding binding(const char* key, std::int64_t modifiers)
{
    return KeyboardShortcutBinding(key, ShortcutModifiers{modifiers});
}

TEST(FocusOnlyHotKeys, TheBindingsActOnKeysOfTheFocusedAppAndTheRegistrationSaysSo)
{
    using M = ShortcutModifiers;
    GlobalHotKeyManager hotKeys(GlobalHotKeyManager::Backend::focusOnly, {});
    std::vector<std::string> calls;
    hotKeys.onToggleRecording = [&] { calls.push_back("toggle"); };
    hotKeys.onPauseResume = [&] { calls.push_back("pause"); };
    hotKeys.onAddFlag = [&] { calls.push_back("flag"); };
    hotKeys.registerBinding(binding("R", M::command | M::shift));
    hotKeys.registerSupplementalHotKeys(binding("p", M::command | M::shift), binding("f", M::control | M::option));
    EXPECT_TRUE(hotKeys.worksOnlyWithFocus());
    EXPECT_EQ(hotKeys.registrationError(), GlobalHotKeyManager::focusOnlyMessage());
    EXPECT_EQ(hotKeys.currentBinding(), binding("R", M::command | M::shift));

    QWidget focused;
    focused.show();
    focused.activateWindow();
    focused.setFocus();
    struct Press {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* call; // none: no shortcut
    };
    const Press presses[] = {
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier, "toggle"},
        {Qt::Key_R, Qt::ControlModifier, nullptr},                            // a modifier short
        {Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier, nullptr}, // one too many
        {Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier, "pause"},
        {Qt::Key_F, Qt::MetaModifier | Qt::AltModifier, "flag"},              // control ↔ Super, option ↔ Alt
        {Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier, nullptr},
    };
    for (const Press& press : presses) {
        calls.clear();
        QTest::keyClick(&focused, press.key, press.modifiers);
        QCoreApplication::processEvents(); // the handlers run after the key's handling
        EXPECT_EQ(calls, press.call ? std::vector<std::string>{press.call} : std::vector<std::string>{})
            << QKeySequence(press.key | press.modifiers).toString().toStdString();
    }

    // A key outside the 48 is refused as on any desktop, and the old binding stops acting.
    hotKeys.registerBinding(binding("\xE2\x86\x90", M::command)); // ←
    EXPECT_EQ(hotKeys.registrationError(), GlobalHotKeyManager::unregistrableKeyMessage());
    calls.clear();
    QTest::keyClick(&focused, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(calls.empty());

    // Checking a proposal needs no probe here: only the rules of the key and its modifiers.
    EXPECT_EQ(hotKeys.validationMessage("5", M{}), GlobalHotKeyManager::needsModifierMessage());
    EXPECT_EQ(hotKeys.validationMessage("\xE2\x86\x90", M{M::command}), GlobalHotKeyManager::printableKeyMessage());
    EXPECT_EQ(hotKeys.validationMessage("s", M{M::command | M::option}), std::nullopt);
}

TEST(GlobalShortcutTriggers, ThePortalsTriggerNamesTheKeyAndItsModifiers)
{
    using M = ShortcutModifiers;
    struct Case {
        const char* key;
        std::int64_t modifiers;
        const char* trigger;
    };
    const Case cases[] = {
        {"r", M::command | M::shift, "CTRL+SHIFT+r"},
        {"R", M::control, "LOGO+r"},
        {" ", M::option, "ALT+space"},
        {",", M::command | M::option | M::shift | M::control, "CTRL+ALT+SHIFT+LOGO+comma"},
        {"\\", M::command, "CTRL+backslash"},
        {"`", M::command, "CTRL+grave"},
        {"7", M::command, "CTRL+7"},
        {"\xE2\x86\x90", M::command, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlobalHotKeyManager::portalTrigger(binding(c.key, c.modifiers)), c.trigger) << c.key;
}

} // namespace
} // namespace pal
