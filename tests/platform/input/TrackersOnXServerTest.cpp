#include "capture/engines/CursorTracker.h"
#include "capture/engines/KeyboardEventTracker.h"
#include "capture/screen/ScreenTestSupport.h"
#include "support/Eventually.h"
#include "support/XTestInput.h"

#define explicit explicit_ // a field of the keyboard extension's header has this C++ name
#include <xcb/xkb.h>
#undef explicit
#include <xkbcommon/xkbcommon-keysyms.h>

#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace pal {
namespace {

using namespace std::chrono_literals;

std::unique_ptr<PointerSampler> x11Sampler()
{
    auto sampler = openX11PointerSampler();
    EXPECT_TRUE(sampler.has_value());
    return sampler ? std::move(*sampler) : nullptr;
}

// The monitor's thread may lag behind the server on a busy machine: waits until the tracker has seen
// `count` presses (5 s at most).
void waitForPresses(const KeyboardEventTracker& tracker, std::size_t count)
{
    for (int i = 0; i < 500 && tracker.handledPresses() < count; ++i)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(tracker.handledPresses(), count);
}

TEST(TrackersOnXServer, APointerMovedAlongAPathIsSampledAtSixtyHertzRelativeToTheSource)
{
    test::XTestInput input;
    input.movePointer(100, 100);
    auto clock = std::make_shared<CaptureTimelineClock>();
    CursorTracker tracker({100, 100, 400, 200}, CursorTracker::defaultSampleInterval, clock, x11Sampler());
    tracker.setOrigin(clock->now().seconds());
    tracker.start();
    // 1 s along a diagonal that leaves the source at the end.
    const auto start = std::chrono::steady_clock::now();
    for (int step = 0; step <= 50; ++step) {
        input.movePointer(100 + step * 10, 100 + step * 5);
        std::this_thread::sleep_until(start + step * 20ms);
    }
    input.pressButton();
    std::this_thread::sleep_for(100ms);
    input.releaseButton();
    std::this_thread::sleep_for(50ms);
    const auto events = tracker.stop();

    std::vector<CursorEvent> moves;
    int clicks = 0;
    for (const auto& e : events)
        (e.event == CursorEventKind::move ? (void)moves.push_back(e) : (void)++clicks);
    EXPECT_EQ(clicks, 1);
    // Never more than 60 a second; a busy machine may skip a tick now and then, never most of them.
    const double span = moves.back().timestamp - moves.front().timestamp;
    EXPECT_LE(double(moves.size()), 60.0 * span + 2);
    EXPECT_GE(double(moves.size()), 45.0 * span);
    EXPECT_GT(span, 1.0);
    for (const auto& e : moves) {
        // Every sample lies on the path: y moves half as far as x.
        EXPECT_NEAR(e.y * 200, (e.x * 400) / 2, 0.6) << e.timestamp;
    }
    EXPECT_NEAR(moves.back().x, 500.0 / 400.0, 1e-9); // outside the source: not clamped
    EXPECT_TRUE(std::ranges::is_sorted(events, {}, &CursorEvent::timestamp));
}

TEST(TrackersOnXServer, EveryClickIsRecordedHoweverShortAndWhereItHappened)
{
    test::XTestInput input;
    input.movePointer(50, 50);
    auto clock = std::make_shared<CaptureTimelineClock>();
    CursorTracker tracker({0, 0, 1000, 500}, CursorTracker::defaultSampleInterval, clock, x11Sampler());
    const double origin = clock->now().seconds();
    tracker.setOrigin(origin);
    tracker.start();
    // Ten clicks as synthetic input and touchpad taps give them: pressed and released at once, far
    // quicker than the 60 Hz samples, each somewhere else.
    std::vector<std::pair<double, double>> pressed; // before asking, and once the server had it
    for (int i = 0; i < 10; ++i) {
        input.movePointer(100 + i * 50, 100 + i * 20);
        std::this_thread::sleep_for(30ms);
        const double before = clock->now().seconds() - origin;
        input.pressButton();
        pressed.emplace_back(before, clock->now().seconds() - origin);
        input.releaseButton();
        std::this_thread::sleep_for(30ms);
    }
    std::this_thread::sleep_for(100ms);
    const auto events = tracker.stop();

    std::vector<CursorEvent> clicks;
    std::ranges::copy_if(events, std::back_inserter(clicks), [](const CursorEvent& e) { return e.event == CursorEventKind::leftClick; });
    ASSERT_EQ(clicks.size(), 10u);
    for (std::size_t i = 0; i < clicks.size(); ++i) {
        EXPECT_NEAR(clicks[i].x * 1000, 100 + double(i) * 50, 0.6) << i;
        EXPECT_NEAR(clicks[i].y * 500, 100 + double(i) * 20, 0.6) << i;
        // Timed by the press itself (the server's millisecond), not by a sample after it.
        EXPECT_GE(clicks[i].timestamp, pressed[i].first - 0.001) << i;
        EXPECT_LE(clicks[i].timestamp, pressed[i].second + 0.001) << i;
    }
}

// A question about the pointer asked before a move and a press, whose answer comes in together
// with the press, tells where the pointer was before the press: the press must wait for an answer
// the server gave after it. A move and a press in one go is how synthetic input and a quick flick
// of the hand click.
TEST(TrackersOnXServer, APressTakesThePlaceOfAnAnswerGivenAfterItNotOfOneInFlight)
{
    test::XTestInput input;
    input.movePointer(20, 20);
    auto sampler = x11Sampler();
    ASSERT_TRUE(sampler->reportsButtonPresses());
    for (int i = 0; i < 5; ++i) {
        const int x = 300 + i * 40;
        const int y = 200 + i * 10;
        sampler->ask(); // the pointer is still at the last place
        std::this_thread::sleep_for(20ms);
        input.movePointer(x, y);
        input.pressButton();
        input.releaseButton();
        const auto answers = sampler->answers(true);
        ASSERT_EQ(answers.size(), 1u);
        const auto presses = sampler->takeButtonPresses();
        ASSERT_EQ(presses.size(), 1u) << i;
        EXPECT_EQ(presses[0].at.x, x) << i;
        EXPECT_EQ(presses[0].at.y, y) << i;
        input.movePointer(20, 20);
    }
}

// A window a user drags or resizes while it is recorded: its pictures follow it, fitted whole and
// centred into the size it had as the recording began, and the pointer must land on them where it is
// in the window, not where it is on the screen.
TEST(TrackersOnXServer, APointerOverAFollowedWindowIsPlacedOnItsPicturesWhereverTheWindowGoes)
{
    test::XTestInput input;
    test::ServerWindows windows;
    const xcb_window_t window = windows.make({100, 80, 400, 200}, 0x808080);
    // Chosen as 400 × 200 at 100, 80; the recording places the pointer on that rectangle.
    auto opened = openX11PointerSampler(1.0, nullptr, FollowedWindow{window, 100, 80, 400, 200});
    ASSERT_TRUE(opened.has_value()) << opened.error();
    auto& sampler = *opened;

    struct Case {
        const char* name;
        int left, top, width, height; // the window
        int pointerX, pointerY;       // on the screen
        double expectedX, expectedY;  // on the chosen rectangle
    };
    const Case cases[] = {
        {"where it was chosen", 100, 80, 400, 200, 150, 130, 150, 130},
        {"dragged elsewhere", 700, 500, 400, 200, 750, 550, 150, 130},
        {"dragged, at its far corner", 700, 500, 400, 200, 1099, 699, 499, 279},
        // Twice as wide: shown at half size, with bands above and below.
        {"widened, at its middle", 700, 500, 800, 200, 1100, 600, 300, 180},
        {"widened, at its top left", 700, 500, 800, 200, 700, 500, 100, 130},
        {"widened, left of it", 700, 500, 800, 200, 600, 500, 50, 130},
        {"back as it was", 100, 80, 400, 200, 300, 180, 300, 180},
    };
    for (const auto& c : cases) {
        windows.move(window, c.left, c.top);
        windows.resize(window, c.width, c.height);
        input.movePointer(c.pointerX, c.pointerY);
        // The new size is told to the sampler by a notice that may come in a moment after the move.
        std::optional<PointerSample> sample;
        testing::eventually([&] {
            sample = sampler->sample();
            return sample && std::abs(sample->x - c.expectedX) < 0.01 && std::abs(sample->y - c.expectedY) < 0.01;
        });
        ASSERT_TRUE(sample.has_value()) << c.name;
        EXPECT_NEAR(sample->x, c.expectedX, 0.01) << c.name;
        EXPECT_NEAR(sample->y, c.expectedY, 0.01) << c.name;
    }
}

TEST(TrackersOnXServer, TheCursorShapeFollowsTheDesktopsNamedCursor)
{
    test::XTestInput input;
    input.movePointer(5, 5); // over the root window, whose cursor xsetroot sets
    auto sampler = x11Sampler();
    struct Case {
        const char* name;
        CursorType type;
    };
    for (const auto& c : {Case{"hand2", CursorType::pointingHand}, Case{"xterm", CursorType::iBeam},
                          Case{"sb_h_double_arrow", CursorType::resizeLeftRight}, Case{"crosshair", CursorType::other},
                          Case{"left_ptr", CursorType::arrow}}) {
        ASSERT_EQ(QProcess::execute("xsetroot", {"-cursor_name", c.name}), 0);
        std::optional<PointerSample> sample;
        testing::eventually([&] {
            sample = sampler->sample();
            return sample && resolveCursorType(sample->cursorName) == c.type;
        });
        ASSERT_TRUE(sample.has_value());
        EXPECT_EQ(resolveCursorType(sample->cursorName), c.type) << c.name << " read as " << sample->cursorName.value_or("(none)");
    }
}

TEST(TrackersOnXServer, KeyPressesGetTheirCodesLabelsAndModifiers)
{
    test::XTestInput input;
    auto clock = std::make_shared<CaptureTimelineClock>();
    KeyboardEventTracker tracker(clock);
    tracker.start();
    tracker.setOrigin(clock->now().seconds());
    std::this_thread::sleep_for(50ms);

    input.pressKey(XKB_KEY_Shift_L);
    input.tapKey(XKB_KEY_a);
    input.releaseKey(XKB_KEY_Shift_L);
    input.tapKey(XKB_KEY_Left);
    input.tapKey(XKB_KEY_F5);
    input.pressKey(XKB_KEY_Control_L);
    input.pressKey(XKB_KEY_Super_L);
    input.pressKey(XKB_KEY_Shift_L);
    input.tapKey(XKB_KEY_4);
    input.releaseKey(XKB_KEY_Shift_L);
    input.releaseKey(XKB_KEY_Super_L);
    input.releaseKey(XKB_KEY_Control_L);
    waitForPresses(tracker, 4);
    // A press is timed by the server's millisecond: it comes a few milliseconds after the pause
    // begins or ends, as a person's would.
    clock->pause();
    std::this_thread::sleep_for(5ms);
    input.tapKey(XKB_KEY_b);
    waitForPresses(tracker, 5);
    clock->resume();
    std::this_thread::sleep_for(5ms);
    input.tapKey(XKB_KEY_Return);
    waitForPresses(tracker, 6);
    const auto events = tracker.stop();

    struct Expected {
        std::int64_t code;
        const char* label;
        std::int64_t modifiers;
    };
    const std::vector<Expected> expected = {{0, "A", 8}, {123, "\u2190", 0}, {96, "Key 96", 0}, {21, "$", 13}, {36, "Return", 0}};
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(events[i].keyCode, expected[i].code) << i;
        EXPECT_EQ(events[i].keyLabel, expected[i].label) << i;
        EXPECT_EQ(events[i].modifiers.rawValue, expected[i].modifiers) << i;
        EXPECT_FALSE(events[i].isRepeat);
        EXPECT_GE(events[i].timestamp, 0.0);
    }
}

// A key press is timed by the moment the key went down, not by when it was read: the monitor's
// thread may be kept waiting on a busy machine (here by the first press taking 300 ms).
TEST(TrackersOnXServer, AKeyPressReadLateKeepsTheTimeItWasPressed)
{
    test::XTestInput input;
    auto clock = std::make_shared<CaptureTimelineClock>();
    bool first = true;
    KeyboardEventTracker tracker(clock, [&](std::function<void(const KeyPress&)> onPress) {
        return startX11KeyMonitor([&first, onPress](const KeyPress& press) {
            if (std::exchange(first, false))
                std::this_thread::sleep_for(300ms);
            onPress(press);
        });
    });
    tracker.start();
    const double origin = clock->now().seconds();
    tracker.setOrigin(origin);
    std::this_thread::sleep_for(5ms); // the first press clearly after the origin, whatever the server's rounding
    std::vector<std::pair<double, double>> pressed; // before asking, and once the server had it
    for (const auto key : {XKB_KEY_a, XKB_KEY_b, XKB_KEY_c}) {
        const double before = clock->now().seconds() - origin;
        input.pressKey(key);
        pressed.emplace_back(before, clock->now().seconds() - origin);
        input.releaseKey(key);
    }
    waitForPresses(tracker, 3);
    const auto events = tracker.stop();

    ASSERT_EQ(events.size(), 3u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        // Within the millisecond the server stamps it with, and the tick of a coarse server clock.
        EXPECT_GE(events[i].timestamp, pressed[i].first - 0.005) << i;
        EXPECT_LE(events[i].timestamp, pressed[i].second + 0.002) << i;
    }
}

// A layout switcher of the desktop locks in a layout without a key press.
void lockLayout(const X11Connection& x, std::uint8_t layout)
{
    std::free(xcb_xkb_use_extension_reply(x.get(), xcb_xkb_use_extension(x.get(), 1, 0), nullptr));
    const auto cookie = xcb_xkb_latch_lock_state_checked(x.get(), XCB_XKB_ID_USE_CORE_KBD, 0, 0, 1, layout, 0, 0, 0);
    ASSERT_EQ(xcb_request_check(x.get(), cookie), nullptr);
}

// The layout a key is named in is the one in use when it is pressed: the second layout already
// locked in when the recording starts, a switch by the desktop's switcher and one by the switch
// keys, then a keymap put in place of the first while recording.
TEST(TrackersOnXServer, KeysAreNamedInTheLayoutInUseWhenTheyArePressed)
{
    test::XTestInput input;
    ASSERT_EQ(QProcess::execute("setxkbmap", {"-layout", "us,de", "-option", "", "-option", "grp:alt_shift_toggle"}), 0);
    struct Restore {
        ~Restore() { QProcess::execute("setxkbmap", {"-layout", "us", "-option", ""}); }
    } restore;
    const std::uint8_t yOfUs = input.keycode(XKB_KEY_y); // Z on a German keyboard
    const std::uint8_t qOfUs = input.keycode(XKB_KEY_q); // A on a French one
    lockLayout(input.connection(), 1);
    auto clock = std::make_shared<CaptureTimelineClock>();
    KeyboardEventTracker tracker(clock);
    tracker.start();
    tracker.setOrigin(clock->now().seconds());
    std::this_thread::sleep_for(5ms); // the first press clearly after the origin, whatever the server's rounding
    const auto controlAnd = [&](std::uint8_t keycode) {
        input.pressKey(XKB_KEY_Control_L);
        input.tapKeycode(keycode);
        input.releaseKey(XKB_KEY_Control_L);
    };

    controlAnd(yOfUs);
    waitForPresses(tracker, 1);
    lockLayout(input.connection(), 0);
    controlAnd(yOfUs);
    waitForPresses(tracker, 2);
    input.pressKey(XKB_KEY_Alt_L); // Alt+Shift: the next layout
    input.pressKey(XKB_KEY_Shift_L);
    input.releaseKey(XKB_KEY_Shift_L);
    input.releaseKey(XKB_KEY_Alt_L);
    controlAnd(yOfUs);
    waitForPresses(tracker, 3);
    ASSERT_EQ(QProcess::execute("setxkbmap", {"-layout", "fr", "-option", ""}), 0);
    controlAnd(qOfUs);
    waitForPresses(tracker, 4);
    const auto events = tracker.stop();

    const std::vector<std::string> labels = {"Z", "Y", "Z", "A"};
    ASSERT_EQ(events.size(), labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(events[i].keyLabel, labels[i]) << i;
        EXPECT_EQ(events[i].modifiers.rawValue, 4) << i; // Control alone
    }
}

} // namespace
} // namespace pal
