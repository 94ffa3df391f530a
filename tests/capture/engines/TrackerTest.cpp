#include "capture/engines/CursorTracker.h"
#include "capture/engines/KeyboardEventTracker.h"
#include "capture/engines/RecordedKeyCodes.h"
#include "project/KeyboardEvent.h"

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <deque>

namespace pal {
namespace {

// Pointer states handed out one per sample, the last one repeated.
class ScriptedSampler final : public PointerSampler {
public:
    explicit ScriptedSampler(std::deque<PointerSample> script) : m_script(std::move(script)) {}
    std::optional<PointerSample> sample() override
    {
        const auto next = m_script.front();
        if (m_script.size() > 1)
            m_script.pop_front();
        return next;
    }

private:
    std::deque<PointerSample> m_script;
};

struct ManualTime {
    HostTime now{1'000'000'000};
    HostTimeSource source() { return [this] { return now; }; }
};

TEST(CursorTracker, ClicksAreEdgesOfTheLeftButtonAndPausesLeaveNoSamples)
{
    ManualTime time;
    auto clock = std::make_shared<CaptureTimelineClock>(time.source());
    CursorTracker tracker({0, 0, 200, 100}, 1.0 / 60, clock,
                          std::make_unique<ScriptedSampler>(std::deque<PointerSample>{
                              {50, 50, false, {}}, {50, 50, true, "hand2"}, {50, 50, true, {}}, {50, 50, false, {}},
                              {60, 50, true, {}}, {60, 50, false, {}}, {70, 50, true, "xterm"}, {70, 50, true, {}}}));
    const auto tick = [&] {
        tracker.sampleOnce();
        time.now = time.now + HostTime{10'000'000};
    };
    tracker.setOrigin(1.0);
    for (int i = 0; i < 6; ++i)
        tick(); // up, down, held, up, down, up
    clock->pause(time.now);
    tick(); // pressed while paused: nothing
    clock->resume(time.now);
    tick(); // still down after the pause, up before it: a click
    const auto unjournalled = tracker.eventsSince(8); // what a journal that has written eight still needs
    const auto events = tracker.stop();
    EXPECT_EQ(unjournalled, std::vector<CursorEvent>(events.begin() + 8, events.end()));
    EXPECT_TRUE(tracker.eventsSince(events.size()).empty());

    std::vector<std::pair<CursorEventKind, CursorType>> kinds;
    for (const auto& e : events)
        kinds.emplace_back(e.event, e.cursorType);
    using K = CursorEventKind;
    using T = CursorType;
    EXPECT_EQ(kinds, (std::vector<std::pair<K, T>>{{K::move, T::arrow}, {K::move, T::pointingHand}, {K::leftClick, T::pointingHand},
                                                  {K::move, T::arrow}, {K::move, T::arrow}, {K::move, T::arrow},
                                                  {K::leftClick, T::arrow}, {K::move, T::arrow}, {K::move, T::arrow},
                                                  {K::leftClick, T::arrow}}));
    EXPECT_DOUBLE_EQ(events[0].x, 0.25);
    EXPECT_DOUBLE_EQ(events[0].y, 0.5);
    EXPECT_NEAR(events[1].timestamp, 0.01, 1e-9);
    // The sample after the pause is timed as if the pause never happened.
    EXPECT_NEAR(events.back().timestamp, 0.06, 1e-9);
}

TEST(CursorTracker, NothingIsRecordedForAnEmptySourceOrWithoutAnOrigin)
{
    auto clock = std::make_shared<CaptureTimelineClock>();
    CursorTracker empty({0, 0, 0, 100}, 1.0 / 60, clock,
                        std::make_unique<ScriptedSampler>(std::deque<PointerSample>{{1, 1, true, {}}}));
    empty.setOrigin(0);
    empty.sampleOnce();
    EXPECT_TRUE(empty.stop().empty());

    CursorTracker noOrigin({0, 0, 10, 10}, 1.0 / 60, clock,
                           std::make_unique<ScriptedSampler>(std::deque<PointerSample>{{1, 1, true, {}}}));
    noOrigin.sampleOnce();
    EXPECT_TRUE(noOrigin.stop().empty());
}

TEST(CursorTracker, CursorNamesMapToTheRecordedTypes)
{
    const std::vector<std::pair<std::optional<std::string>, CursorType>> cases = {
        {std::nullopt, CursorType::arrow}, {"left_ptr", CursorType::arrow}, {"hand2", CursorType::pointingHand},
        {"pointer", CursorType::pointingHand}, {"xterm", CursorType::iBeam}, {"text", CursorType::iBeam},
        {"col-resize", CursorType::resizeLeftRight}, {"ns-resize", CursorType::resizeUpDown},
        {"watch", CursorType::other}, {"", CursorType::other}};
    for (const auto& [name, type] : cases)
        EXPECT_EQ(resolveCursorType(name), type) << name.value_or("(none)");
}

TEST(RecordedKeyCodes, SymbolsMapToTheAnsiCodesAndLabels)
{
    struct Case {
        std::uint32_t keysym;
        std::uint32_t x11Keycode;
        const char* text;
        std::int64_t code;
        const char* label;
    };
    const Case cases[] = {
        {XKB_KEY_a, 38, "A", 0, "A"},        {XKB_KEY_a, 38, "a", 0, "A"},
        {XKB_KEY_4, 13, "$", 21, "$"},       {XKB_KEY_Left, 113, "", 123, "\u2190"},
        {XKB_KEY_F5, 71, "", 96, "Key 96"},  {XKB_KEY_Return, 36, "", 36, "Return"},
        {XKB_KEY_space, 65, " ", 49, "Space"}, {XKB_KEY_BackSpace, 22, "", 51, "Delete"},
        {XKB_KEY_Escape, 9, "", 53, "Esc"},  {XKB_KEY_eacute, 47, "é", 1047, "É"},
        {XKB_KEY_XF86AudioPlay, 172, "", 1172, "Key 1172"},
    };
    for (const auto& c : cases) {
        const auto code = recordedKeyCode(c.keysym, c.x11Keycode);
        EXPECT_EQ(code, c.code) << c.label;
        EXPECT_EQ(recordedKeyLabel(code, c.text), c.label);
    }
}

class NoMonitor final : public KeyMonitor {};

TEST(KeyboardEventTracker, PressesWhilePausedOrBeforeTheOriginAreDropped)
{
    ManualTime time;
    auto clock = std::make_shared<CaptureTimelineClock>(time.source());
    KeyboardEventTracker tracker(clock, [](auto) { return std::expected<std::unique_ptr<KeyMonitor>, std::string>(std::make_unique<NoMonitor>()); });
    tracker.start();
    const KeyPress a{38, XKB_KEY_a, "a", 0, false};
    tracker.handleKeyDown(a); // no origin yet
    tracker.setOrigin(2.0);
    tracker.handleKeyDown(a); // at 1.0 s: before the origin
    time.now = HostTime{3'000'000'000};
    clock->pause(time.now);
    tracker.handleKeyDown(a); // paused
    time.now = HostTime{4'000'000'000};
    clock->resume(time.now);
    time.now = HostTime{4'500'000'000};
    tracker.handleKeyDown({38, XKB_KEY_a, "A", 8, true});
    const auto events = tracker.stop();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NEAR(events[0].timestamp, 1.5, 1e-9);
    EXPECT_EQ(events[0].keyLabel, "A");
    EXPECT_EQ(events[0].modifiers.rawValue, 8);
    EXPECT_TRUE(events[0].isRepeat);

    KeyboardEventTracker failing(clock, [](auto) { return std::expected<std::unique_ptr<KeyMonitor>, std::string>(std::unexpected("no input extension")); });
    failing.start();
    EXPECT_TRUE(failing.stop().empty());
}

} // namespace
} // namespace pal
