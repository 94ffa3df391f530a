#include "capture/engines/CursorTracker.h"
#include "capture/engines/KeyboardEventTracker.h"
#include "capture/engines/RecordedKeyCodes.h"
#include "capture/engines/StreamPointerSampler.h"
#include "project/EventJournal.h"
#include "project/KeyboardEvent.h"

#include <QTemporaryDir>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <thread>

namespace pal::tracker_test {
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
    const auto events = tracker.stop();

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

// A pointer at rest, left up in every sample, whose presses come as reports of their own.
class PressReportingSampler final : public PointerSampler {
public:
    std::optional<PointerSample> sample() override { return PointerSample{100, 50, false, {}}; }
    bool reportsButtonPresses() const override { return true; }
    std::vector<PointerButtonPress> takeButtonPresses() override { return std::exchange(presses, {}); }
    std::vector<PointerButtonPress> presses;
};

TEST(CursorTracker, EveryReportedPressIsAClickAtItsOwnTimeAndPlace)
{
    ManualTime time;
    auto clock = std::make_shared<CaptureTimelineClock>(time.source());
    auto sampler = std::make_unique<PressReportingSampler>();
    auto* presses = &sampler->presses;
    CursorTracker tracker({0, 0, 200, 100}, 1.0 / 60, clock, std::move(sampler));
    tracker.setOrigin(1.0);
    // Two taps between samples, both shorter than a sample's interval; the button reads up in every sample.
    *presses = {{1'004'000'000, {20, 10, false, "hand2"}}, {1'009'000'000, {40, 30, false, {}}}};
    tracker.sampleOnce();
    time.now = HostTime{1'016'000'000};
    clock->pause(HostTime{1'020'000'000});
    *presses = {{1'025'000'000, {60, 30, false, {}}}}; // while paused: not recorded
    tracker.sampleOnce();
    clock->resume(HostTime{1'030'000'000});
    *presses = {{1'040'000'000, {80, 30, false, {}}}};
    time.now = HostTime{1'045'000'000};
    tracker.sampleOnce();
    const auto events = tracker.stop();

    std::vector<CursorEvent> clicks;
    std::ranges::copy_if(events, std::back_inserter(clicks), [](const CursorEvent& e) { return e.event == CursorEventKind::leftClick; });
    ASSERT_EQ(clicks.size(), 3u);
    EXPECT_NEAR(clicks[0].timestamp, 0.004, 1e-9);
    EXPECT_DOUBLE_EQ(clicks[0].x, 0.1);
    EXPECT_EQ(clicks[0].cursorType, CursorType::pointingHand);
    EXPECT_NEAR(clicks[1].timestamp, 0.009, 1e-9);
    EXPECT_DOUBLE_EQ(clicks[1].y, 0.3);
    EXPECT_NEAR(clicks[2].timestamp, 0.030, 1e-9); // after the pause, less its 10 ms
    EXPECT_DOUBLE_EQ(clicks[2].x, 0.4);
    EXPECT_TRUE(std::ranges::is_sorted(events, {}, &CursorEvent::timestamp));
}

TEST(CursorTracker, AStreamsPointerIsRecordedAtEveryPlaceItReportedAtItsBuffersTime)
{
    ManualTime time;
    auto clock = std::make_shared<CaptureTimelineClock>(time.source());
    auto feed = std::make_shared<ScreenCursorFeed>();
    const SourceRect area{100, 0, 200, 100};
    CursorTracker tracker(area, 1.0 / 60, clock, std::make_unique<StreamPointerSampler>(feed, area));
    tracker.setOrigin(1.0);
    const auto at = [&](std::int64_t nanoseconds) {
        time.now = HostTime{nanoseconds};
        tracker.sampleOnce();
    };
    // Three buffers between two ticks, one of them bringing only the pointer: all three, each at its time.
    feed->publish({0.1, 0.1}, 1'004'000'000);
    feed->publish({0.2, 0.2}, 1'008'000'000);
    feed->publish({0.3, 0.3}, 1'012'000'000);
    at(1'016'000'000);
    // Resting: the desktop sends nothing, and a tick can't tell whether a move is on its way.
    at(1'050'000'000);
    // A buffer that came after that tick although made before it: at its own time, the rest before
    // it filled in with the last place at the tick interval.
    feed->publish({0.4, 0.4}, 1'045'000'000);
    at(1'060'000'000);
    // Reported while paused: left out; after the pause, less its 10 ms, the rest filled in again.
    clock->pause(HostTime{1'070'000'000});
    feed->publish({0.9, 0.9}, 1'075'000'000);
    at(1'077'000'000);
    clock->resume(HostTime{1'080'000'000});
    feed->publish({0.5, 0.5}, 1'085'000'000);
    at(1'090'000'000);
    const auto events = tracker.stop();

    constexpr double tick = 1.0 / 60;
    const std::vector<std::pair<double, double>> expected{
        {0.004, 0.1}, {0.008, 0.2}, {0.012, 0.3}, {0.012 + tick, 0.3}, {0.045, 0.4}, {0.045 + tick, 0.4}, {0.075, 0.5}};
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(events[i].timestamp, expected[i].first, 1e-9) << i;
        EXPECT_DOUBLE_EQ(events[i].x, expected[i].second) << i;
        EXPECT_DOUBLE_EQ(events[i].y, expected[i].second) << i;
        EXPECT_EQ(events[i].event, CursorEventKind::move) << i;
    }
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
} // namespace pal::tracker_test

namespace pal::tracker_test {
namespace {

// What a recording killed at this moment would leave: the journals read while the trackers still run.
TEST(TrackerJournals, KeepTheRecordedEventsForARecordingThatNeverStops)
{
    QTemporaryDir folder;
    const std::filesystem::path dir = folder.path().toStdString();
    ManualTime time;
    auto clock = std::make_shared<CaptureTimelineClock>(time.source());

    CursorTracker cursor({0, 0, 100, 100}, 1.0 / 60, clock,
                         std::make_unique<ScriptedSampler>(std::deque<PointerSample>{{10, 10, false, {}}, {20, 10, true, {}}}));
    ASSERT_TRUE(cursor.journalTo(dir / cursorEventsJournalFileName));
    cursor.sampleOnce(); // before the origin: waits, then is journaled with its time
    cursor.setOrigin(1.0);
    time.now = time.now + HostTime{500'000'000};
    cursor.sampleOnce();
    // Journals are flushed about once a second, so a kill loses at most the last second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    cursor.sampleOnce();
    const auto journaled = readCursorEventsJournal(dir / cursorEventsJournalFileName);
    ASSERT_TRUE(journaled.has_value());
    ASSERT_EQ(journaled->size(), 4u); // move, move + click, move
    EXPECT_DOUBLE_EQ((*journaled)[0].timestamp, 0.0);
    EXPECT_EQ((*journaled)[2].event, CursorEventKind::leftClick);
    EXPECT_NEAR((*journaled)[2].timestamp, 0.5, 1e-9);
    EXPECT_EQ(*journaled, std::vector<CursorEvent>(cursor.stop()));

    KeyboardEventTracker keys(clock, [](auto) { return std::expected<std::unique_ptr<KeyMonitor>, std::string>(std::make_unique<NoMonitor>()); });
    ASSERT_TRUE(keys.journalTo(dir / keyboardEventsJournalFileName));
    keys.start();
    keys.setOrigin(1.0);
    keys.handleKeyDown({38, XKB_KEY_a, "a", 4, false});
    // Each press is on disk at once, readable by its owner only: it may be a typed password.
    const auto presses = readKeyboardEventsJournal(dir / keyboardEventsJournalFileName);
    ASSERT_TRUE(presses.has_value());
    ASSERT_EQ(presses->size(), 1u);
    EXPECT_EQ(presses->front().keyLabel, "A");
    EXPECT_EQ(presses->front().modifiers.rawValue, 4);
    EXPECT_EQ(std::filesystem::status(dir / keyboardEventsJournalFileName).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(*presses, keys.stop());
}

} // namespace
} // namespace pal::tracker_test
