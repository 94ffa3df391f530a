#include "appstate/GlobalHotKeyManager.h"
#include "capture/engines/KeyboardEventTracker.h"
#include "platform/input/GlobalKeyGrabs.h"
#include "support/XTestInput.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

namespace pal {
namespace {

void pump(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

const ShortcutModifiers commandShift{ShortcutModifiers::command | ShortcutModifiers::shift};

TEST(GlobalHotKeys, ARegisteredShortcutFiresOnceEvenWhenHeld)
{
    test::XTestInput input;
    GlobalHotKeyManager manager;
    int toggles = 0;
    manager.onToggleRecording = [&] { ++toggles; };
    manager.registerBinding(KeyboardShortcutBinding("R", commandShift));
    ASSERT_EQ(manager.registrationError(), std::nullopt);

    input.pressKey(XKB_KEY_Control_L);
    input.pressKey(XKB_KEY_Shift_L);
    input.pressKey(XKB_KEY_r);
    pump(1000);
    input.releaseKey(XKB_KEY_r);
    input.releaseKey(XKB_KEY_Shift_L);
    input.releaseKey(XKB_KEY_Control_L);
    pump(100);
    EXPECT_EQ(toggles, 1);

    // With Caps Lock on it still fires; without Shift it does not.
    input.tapKey(XKB_KEY_Caps_Lock);
    input.pressKey(XKB_KEY_Control_L);
    input.pressKey(XKB_KEY_Shift_L);
    input.tapKey(XKB_KEY_r);
    input.releaseKey(XKB_KEY_Shift_L);
    input.tapKey(XKB_KEY_r);
    input.releaseKey(XKB_KEY_Control_L);
    input.tapKey(XKB_KEY_Caps_Lock);
    pump(100);
    EXPECT_EQ(toggles, 2);
}

TEST(GlobalHotKeys, ACombinationHeldByAnotherClientIsReportedAndLeavesNoGrab)
{
    auto other = GlobalKeyGrabs::open();
    ASSERT_TRUE(other.has_value());
    ASSERT_TRUE((*other)->grab(1, XKB_KEY_t, GlobalHotKeyManager::grabModifiers(commandShift)));

    GlobalHotKeyManager manager;
    manager.registerBinding(KeyboardShortcutBinding("t", commandShift));
    EXPECT_EQ(manager.registrationError(), GlobalHotKeyManager::reservedMessage());
    EXPECT_EQ(manager.validationMessage("t", commandShift), GlobalHotKeyManager::reservedMessage());
    (*other)->release(1);

    // Nothing of ours stayed behind: a third client can take every variant now.
    auto third = GlobalKeyGrabs::open();
    EXPECT_TRUE((*third)->grab(1, XKB_KEY_t, GlobalHotKeyManager::grabModifiers(commandShift)));
    (*third)->release(1);
    EXPECT_EQ(manager.validationMessage("t", commandShift), std::nullopt);

    manager.registerBinding(KeyboardShortcutBinding("r", commandShift));
    ASSERT_EQ(manager.registrationError(), std::nullopt);
    const std::string leftArrow = "\xEF\x9C\x82";
    manager.registerBinding(KeyboardShortcutBinding(leftArrow, commandShift));
    EXPECT_EQ(manager.registrationError(), "This key can't be registered as a global shortcut.");
    EXPECT_EQ(manager.currentBinding(), std::nullopt);
    EXPECT_TRUE((*third)->grab(2, XKB_KEY_r, GlobalHotKeyManager::grabModifiers(commandShift))); // the old one is gone
    EXPECT_EQ(manager.validationMessage("5", ShortcutModifiers{}), "The global recording shortcut needs at least one modifier.");
    EXPECT_EQ(manager.validationMessage("\x7f", ShortcutModifiers{ShortcutModifiers::command}), "Choose a printable key or Space.");
}

TEST(GlobalHotKeys, PauseAndFlagFailSilentlyAndIndependently)
{
    test::XTestInput input;
    auto other = GlobalKeyGrabs::open();
    const ShortcutModifiers all{ShortcutModifiers::control | ShortcutModifiers::option | ShortcutModifiers::command};
    ASSERT_TRUE((*other)->grab(1, XKB_KEY_f, GlobalHotKeyManager::grabModifiers(all)));
    GlobalHotKeyManager manager;
    int pauses = 0;
    int flags = 0;
    manager.onPauseResume = [&] { ++pauses; };
    manager.onAddFlag = [&] { ++flags; };
    manager.registerSupplementalHotKeys(KeyboardShortcutBinding("p", all), KeyboardShortcutBinding("f", all));
    EXPECT_EQ(manager.registrationError(), std::nullopt);
    for (const auto key : {XKB_KEY_Control_L, XKB_KEY_Alt_L, XKB_KEY_Super_L})
        input.pressKey(key);
    input.tapKey(XKB_KEY_p);
    for (const auto key : {XKB_KEY_Super_L, XKB_KEY_Alt_L, XKB_KEY_Control_L})
        input.releaseKey(key);
    pump(100);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(flags, 0);
}

TEST(GlobalHotKeys, AKeyRecordingLeavesOutThePressesOfTheRecordersOwnShortcuts)
{
    test::XTestInput input;
    GlobalHotKeyManager manager;
    int toggles = 0;
    int pauses = 0;
    manager.onToggleRecording = [&] { ++toggles; };
    manager.onPauseResume = [&] { ++pauses; };
    // The defaults: Super+Shift+R starts and stops, Super+Shift+P pauses; the flag's key can't be grabbed.
    const ShortcutModifiers controlShift{ShortcutModifiers::control | ShortcutModifiers::shift};
    manager.registerBinding(KeyboardShortcutBinding("r", controlShift));
    manager.registerSupplementalHotKeys(KeyboardShortcutBinding("p", controlShift),
                                        KeyboardShortcutBinding("ï", controlShift));
    ASSERT_EQ(manager.registrationError(), std::nullopt);
    EXPECT_EQ(manager.registeredCombinations(), (std::vector<KeyCombination>{{XKB_KEY_r, 9}, {XKB_KEY_p, 9}}));

    auto clock = std::make_shared<CaptureTimelineClock>();
    KeyboardEventTracker tracker(clock);
    tracker.leaveOut(manager.registeredCombinations());
    tracker.start();
    tracker.setOrigin(clock->now().seconds());
    pump(5); // the first press clearly after the origin: a press keeps the server's millisecond
    const auto withSuperShift = [&](std::uint32_t key) {
        input.pressKey(XKB_KEY_Super_L);
        input.pressKey(XKB_KEY_Shift_L);
        input.tapKey(key);
        input.releaseKey(XKB_KEY_Shift_L);
        input.releaseKey(XKB_KEY_Super_L);
    };
    withSuperShift(XKB_KEY_p);
    input.tapKey(XKB_KEY_r);      // the same key without the shortcut's modifiers is typing
    withSuperShift(XKB_KEY_a);    // other keys with them too
    input.pressKey(XKB_KEY_Super_L);
    input.tapKey(XKB_KEY_r);      // and the shortcut's key with only some of them
    input.releaseKey(XKB_KEY_Super_L);
    withSuperShift(XKB_KEY_r);
    for (int i = 0; i < 500 && (tracker.handledPresses() < 5 || toggles < 1 || pauses < 1); ++i)
        pump(10);
    ASSERT_EQ(tracker.handledPresses(), 5u);
    const auto events = tracker.stop();

    // The shortcuts did their work; the recording shows only the typing.
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(pauses, 1);
    std::vector<std::pair<std::string, std::int64_t>> recorded;
    for (const auto& e : events)
        recorded.emplace_back(e.keyLabel, e.modifiers.rawValue);
    EXPECT_EQ(recorded, (std::vector<std::pair<std::string, std::int64_t>>{{"R", 0}, {"A", 9}, {"R", 1}}));
}

} // namespace
} // namespace pal
