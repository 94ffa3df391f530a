#include "settings/SettingsHarness.h"

#include "settings/ShortcutRecorderControl.h"
#include "settings/ShortcutsSettingsContent.h"
#include "support/EventLoopWait.h"
#include "support/XTestInput.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>

namespace pal {
namespace {

using A = ShortcutAction;

using namespace std::chrono_literals;

// A typed key reaches the window or the hot key through the X server and two event loops; a busy
// machine may hold either up for a while.
constexpr auto keyArrives = 30s;

void typeCombination(test::XTestInput& input, std::initializer_list<std::uint32_t> modifiers, std::uint32_t key)
{
    for (const auto modifier : modifiers)
        input.pressKey(modifier);
    input.tapKey(key);
    for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
        input.releaseKey(*it);
}

// While a shortcut records, the keys go to it, even the combinations the program holds as global hot
// keys; otherwise pressing the current start/stop keys would start a recording instead.
TEST(TypingOverOwnHotKeys, TheRecordingPillReceivesCombinationsTheProgramHoldsGlobally)
{
    test::SettingsHarness harness;
    GlobalHotKeyManager& hotKeys = harness.hotKeys();
    const ShortcutModifiers commandShift{ShortcutModifiers::command | ShortcutModifiers::shift};
    ASSERT_TRUE(harness.shortcuts.setKeyboardBinding(KeyboardShortcutBinding("r", commandShift), A::toggleRecording));
    hotKeys.registerBinding(harness.shortcuts.keyboardBinding(A::toggleRecording));
    hotKeys.registerSupplementalHotKeys(harness.shortcuts.keyboardBinding(A::pauseResumeRecording),
                                        harness.shortcuts.keyboardBinding(A::addRecordingFlag));
    ASSERT_EQ(hotKeys.registrationError(), std::nullopt);
    int hotKeyPresses = 0;
    hotKeys.onToggleRecording = [&] { ++hotKeyPresses; };
    hotKeys.onPauseResume = [&] { ++hotKeyPresses; };

    const auto view = harness.openView(SettingsCategory::shortcuts, true);
    ShortcutsSettingsContent* page = view->shortcutsContent();
    ShortcutRecorderControl* recorder = page->recorder(A::toggleRecording);
    test::XTestInput input;

    // The hot keys work while nothing records.
    typeCombination(input, {XKB_KEY_Control_L, XKB_KEY_Shift_L}, XKB_KEY_r);
    ASSERT_TRUE(testing::waitFor([&] { return hotKeyPresses == 1; }, keyArrives));

    // The current start/stop keys, typed again, are simply kept.
    QTest::mouseClick(recorder, Qt::LeftButton);
    typeCombination(input, {XKB_KEY_Control_L, XKB_KEY_Shift_L}, XKB_KEY_r);
    EXPECT_TRUE(testing::waitFor([&] { return !recorder->isRecording(); }, keyArrives));
    EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), std::nullopt);

    // Pause / Resume's keys are reported as taken, and its hot key stays.
    QTest::mouseClick(recorder, Qt::LeftButton);
    typeCombination(input, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_p);
    EXPECT_TRUE(testing::waitFor([&] { return !recorder->isRecording(); }, keyArrives));
    EXPECT_EQ(page->messageLabel(A::toggleRecording)->message(), "Already used by “Pause / Resume Recording”.");
    QTest::qWait(100);
    EXPECT_EQ(hotKeyPresses, 1) << "no hot key fired while recording";
    typeCombination(input, {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L}, XKB_KEY_p);
    EXPECT_TRUE(testing::waitFor([&] { return hotKeyPresses == 2; }, keyArrives));
    EXPECT_EQ(harness.shortcuts.keyboardBinding(A::toggleRecording), KeyboardShortcutBinding("r", commandShift));
}

} // namespace
} // namespace pal
