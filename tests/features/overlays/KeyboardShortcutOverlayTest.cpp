#include "features/overlays/KeyboardLabel.h"
#include "features/overlays/KeyboardShortcutOverlay.h"
#include "features/overlays/OverlayFonts.h"
#include "project/CursorEvent.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pal {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
const RecordedKeyModifiers none;
const RecordedKeyModifiers cmd = RecordedKeyModifiers::command;
const RecordedKeyModifiers cmdShift = RecordedKeyModifiers::command | RecordedKeyModifiers::shift;

KeyboardEvent press(double timestamp, std::string label, RecordedKeyModifiers modifiers = RecordedKeyModifiers::command)
{
    return {Uuid::random(), timestamp, 0, std::move(label), modifiers, false};
}

KeyboardOverlaySettings withDisplay(std::optional<double> seconds)
{
    KeyboardOverlaySettings settings;
    settings.displayDuration = seconds;
    return settings;
}

// The rule as stated: walk every press from the last to the first.
const KeyboardEvent* referenceActiveEvent(const std::vector<KeyboardEvent>& events,
                                          const KeyboardOverlaySettings& settings, double t)
{
    if (!settings.isVisible)
        return nullptr;
    const double w = KeyboardShortcutOverlayView::displayWindow(settings);
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        const auto& e = *it;
        if (!(e.timestamp <= t && t - e.timestamp < w))
            continue;
        if (e.modifiers.isEmpty() && !settings.showsSingleKeys)
            continue;
        if (settings.hiddenEventIDs.contains(e.id))
            continue;
        if (settings.hiddenSignatures.contains(RecordedKeyModifiers::symbols(e.modifiers) + e.keyLabel))
            continue;
        return &e;
    }
    return nullptr;
}

TEST(KeyboardShortcutOverlay, DisplayWindowIsKeptWithinLimits)
{
    struct Case {
        std::optional<double> stored;
        double window;
    };
    const Case cases[] = {{std::nullopt, 1.2}, {0.1, 0.3}, {0.3, 0.3}, {2, 2}, {10, 5}, {-1, 0.3}, {nan, 1.2}, {inf, 5}};
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardShortcutOverlayView::displayWindow(withDisplay(c.stored)), c.window) << c.stored.value_or(-99);
}

TEST(KeyboardShortcutOverlay, PressShowsFromItsInstantUntilTheWindowEnds)
{
    for (const std::optional<double> stored : {std::optional<double>{}, std::optional(0.1), std::optional(10.0)}) {
        const KeyboardOverlaySettings settings = withDisplay(stored);
        const double w = KeyboardShortcutOverlayView::displayWindow(settings);
        // Pressed at 0, so that t - timestamp is exactly t.
        const std::vector<KeyboardEvent> events{press(0, "S")};
        const KeyPressTimeline scan(events);
        for (const double t : {0.0, w / 2, std::nextafter(w, 0.0)})
            EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(scan, settings, t), &events[0]) << w << " at " << t;
        for (const double t : {w, -0.0001, 100.0, nan, inf, -inf})
            EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(scan, settings, t), nullptr) << w << " at " << t;
    }
}

TEST(KeyboardShortcutOverlay, TheLabelInAFrameNamesTheModifiersAsThisDesktopDoesInTheSymbolsOrder)
{
    struct Case {
        std::int64_t modifiers;
        const char* key;
        const char* label;
        const char* signature; // what hiding goes by, unchanged
    };
    const Case cases[] = {
        {0, "A", "A", "A"},
        {1, "S", "Super+S", "⌘S"},
        {9, "4", "Shift+Super+4", "⇧⌘4"},
        {6, "Tab", "Ctrl+Alt+Tab", "⌃⌥Tab"},
        {4 | 8, "Z", "Ctrl+Shift+Z", "⌃⇧Z"},
        {15 | 32, "K", "Ctrl+Alt+Shift+Super+K", "⌃⌥⇧⌘K"},
    };
    for (const Case& c : cases) {
        KeyboardEvent press;
        press.modifiers = RecordedKeyModifiers(c.modifiers);
        press.keyLabel = c.key;
        EXPECT_EQ(keyboardLabel(press), c.label) << c.modifiers;
        EXPECT_EQ(KeyboardShortcutOverlayView::signature(press), c.signature) << c.modifiers;
    }
}

TEST(KeyboardShortcutOverlay, LatestPressThatIsNeitherHiddenNorASingleKey)
{
    // Presses at 1.0 (⌘C), 1.5 (⇧⌘S), 1.8 (plain A); shown at 2.0 with the default 1.2 s window.
    const std::vector<KeyboardEvent> events{press(1.0, "C", cmd), press(1.5, "S", cmdShift), press(1.8, "A", none)};
    struct Case {
        const char* what;
        KeyboardOverlaySettings settings;
        int expected; // index into events, -1 for none
    };
    KeyboardOverlaySettings singles;
    singles.showsSingleKeys = true;
    KeyboardOverlaySettings hiddenById;
    hiddenById.hiddenEventIDs = {events[1].id};
    KeyboardOverlaySettings hiddenBySignature;
    hiddenBySignature.hiddenSignatures = {"\u21E7\u2318S"};
    KeyboardOverlaySettings everyShortcutHidden;
    everyShortcutHidden.hiddenSignatures = {"\u21E7\u2318S", "\u2318C"};
    KeyboardOverlaySettings invisible;
    invisible.isVisible = false;
    invisible.showsSingleKeys = true;
    const Case cases[] = {
        {"single key skipped", {}, 1},
        {"single keys shown", singles, 2},
        {"later hidden by id", hiddenById, 0},
        {"later hidden by signature", hiddenBySignature, 0},
        {"all hidden", everyShortcutHidden, -1},
        {"overlay off", invisible, -1},
    };
    const KeyPressTimeline scan(events);
    for (const auto& c : cases) {
        const KeyboardEvent* expected = c.expected < 0 ? nullptr : &events[std::size_t(c.expected)];
        EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(scan, c.settings, 2.0), expected) << c.what;
        EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(std::span(events), c.settings, 2.0), expected) << c.what;
    }
    EXPECT_EQ(KeyboardShortcutOverlayView::signature(events[1]), "\u21E7\u2318S");
}

// Recordings come in time order, with bursts of presses at one instant; the bisecting lookup must
// pick the same press as the full walk, and so must the fallback for a list out of order.
TEST(KeyboardShortcutOverlay, BisectingLookupAgreesWithTheFullWalk)
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    const std::vector<std::string> labels{"A", "C", "S", "Return", "Space", "\u2190"};
    for (int round = 0; round < 40; ++round) {
        std::vector<KeyboardEvent> events;
        double t = unit(rng);
        const int count = 1 + int(unit(rng) * 300);
        for (int i = 0; i < count; ++i) {
            if (unit(rng) < 0.8)
                t += unit(rng) < 0.1 ? 3 * unit(rng) : 0.2 * unit(rng);
            events.push_back(press(t, labels[std::size_t(unit(rng) * double(labels.size()))],
                                   RecordedKeyModifiers(std::int64_t(unit(rng) * 16))));
        }
        KeyboardOverlaySettings settings = withDisplay(0.2 + unit(rng) * 2);
        settings.showsSingleKeys = unit(rng) < 0.5;
        if (unit(rng) < 0.5)
            settings.hiddenSignatures = {"\u2318C", "S", "\u21E7A"};
        for (int i = 0; i < count / 10; ++i)
            settings.hiddenEventIDs.insert(events[std::size_t(unit(rng) * count)].id);

        const KeyPressTimeline sorted(events);
        ASSERT_TRUE(sorted.scan().isTimeOrdered());
        std::vector<KeyboardEvent> shuffled = events;
        std::shuffle(shuffled.begin(), shuffled.end(), rng);
        const KeyPressTimeline unsorted(shuffled);
        for (int probe = 0; probe < 200; ++probe) {
            const double at = probe == 0 ? events.back().timestamp : unit(rng) * (t + 2) - 0.5;
            EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(sorted, settings, at),
                      referenceActiveEvent(events, settings, at))
                << "round " << round << " at " << at;
            EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(unsorted, settings, at),
                      referenceActiveEvent(shuffled, settings, at))
                << "round " << round << " at " << at;
            EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(std::span(shuffled), settings, at),
                      referenceActiveEvent(shuffled, settings, at))
                << "round " << round << " at " << at;
        }
    }
}

TEST(RecentEventScan, OrderCheckRefusesDecreasingTimesAndNaN)
{
    const std::vector<KeyboardEvent> ordered{press(1, "A"), press(1, "B"), press(2, "C")};
    const std::vector<KeyboardEvent> decreasing{press(1, "A"), press(0.5, "B")};
    const std::vector<KeyboardEvent> withNaN{press(1, "A"), press(nan, "B"), press(2, "C")};
    EXPECT_TRUE(RecentEventScan<KeyboardEvent>(ordered).isTimeOrdered());
    EXPECT_FALSE(RecentEventScan<KeyboardEvent>(decreasing).isTimeOrdered());
    EXPECT_FALSE(RecentEventScan<KeyboardEvent>(withNaN).isTimeOrdered());
    // A press without a time is never shown; the others still are.
    const KeyPressTimeline scan(withNaN);
    EXPECT_EQ(KeyboardShortcutOverlayView::activeEvent(scan, {}, 1.5), &withNaN[0]);
}

TEST(RecentEventScan, FindsTheLatestClickAmongPointerMoves)
{
    std::vector<CursorEvent> events;
    for (int i = 0; i < 600; ++i)
        events.push_back({i / 60.0, 0.5, 0.5, CursorType::arrow, CursorEventKind::move});
    events.insert(events.begin() + 121, CursorEvent{2.0, 0.2, 0.3, CursorType::arrow, CursorEventKind::leftClick});
    const RecentEventScan<CursorEvent> scan(events);
    const auto isClick = [](const CursorEvent& e) { return e.event == CursorEventKind::leftClick; };
    ASSERT_TRUE(scan.isTimeOrdered());
    EXPECT_EQ(scan.latest(2.3, 0.45, isClick), &events[121]);
    EXPECT_EQ(scan.latest(2.45, 0.45, isClick), nullptr);
    EXPECT_EQ(scan.latest(1.99, 0.45, isClick), nullptr);
}

TEST(KeyboardBadgeMetrics, ScaleIsKeptWithinLimits)
{
    struct Case {
        double labelScale;
        KeyboardBadgeMetrics expected;
    };
    const Case cases[] = {
        {0.2, {0.6, 17 * 0.6, 14 * 0.6, 8 * 0.6}},
        {1, {1, 17, 14, 8}},
        {3, {2.2, 17 * 2.2, 14 * 2.2, 8 * 2.2}},
        {nan, {1, 17, 14, 8}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyboardBadgeMetrics::forLabelScale(c.labelScale), c.expected) << c.labelScale;
    EXPECT_NEAR(KeyboardBadgeMetrics::forLabelScale(0.2).fontSize, 10.2, 1e-12);
    EXPECT_NEAR(KeyboardBadgeMetrics::forLabelScale(3).fontSize, 37.4, 1e-12);
}

TEST(KeyboardBadgeMetrics, BadgeWrapsItsTextAndSitsAboveTheBottom)
{
    const KeyboardBadgeMetrics metrics = KeyboardBadgeMetrics::forLabelScale(2);
    const QFontInfo info(metrics.font());
    EXPECT_EQ(info.family(), QString::fromLatin1(overlaySystemFontFamily));
    EXPECT_EQ(info.weight(), QFont::DemiBold);
    EXPECT_EQ(metrics.font().pointSizeF(), 34);

    const QString text = QString::fromUtf8("\u21E7\u2318S");
    const QFontMetricsF textMetrics = overlayFontMetrics(metrics.font());
    const QSizeF size = metrics.badgeSize(text);
    EXPECT_DOUBLE_EQ(size.width(), textMetrics.horizontalAdvance(text) + 56);
    EXPECT_DOUBLE_EQ(size.height(), textMetrics.height() + 32);
    EXPECT_GT(metrics.badgeSize(text + text).width(), size.width());

    const QRectF area(100, 50, 1920, 1080);
    const QRectF badge = metrics.badgeRect(text, area);
    EXPECT_DOUBLE_EQ(badge.center().x(), area.center().x());
    EXPECT_DOUBLE_EQ(badge.bottom(), area.bottom() - 28);
    EXPECT_EQ(badge.size(), size);
}

} // namespace
} // namespace pal
