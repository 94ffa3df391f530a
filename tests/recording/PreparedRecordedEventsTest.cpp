#include "recording/PreparedRecordedEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

CursorEvent event(double t, CursorEventKind kind, double x = 0.25, double y = 0.75)
{
    return {t, x, y, CursorType::arrow, kind};
}

KeyboardEvent press(double t) { return {Uuid::random(), t, 0, "A", {}, false}; }

TEST(PreparedRecordedEvents, EventsComeBackInTimeOrderAsTheTextOfTheirFiles)
{
    using K = CursorEventKind;
    // Out of order, with a click at the time of its move.
    const auto prepared = prepareRecordedEvents(
        {event(2.0, K::move), event(0.5, K::move), event(2.0, K::leftClick), event(1.0, K::move, 0.5, 0.5)},
        {press(3.0), press(1.0), press(1.2), press(1.4), press(1.6)});
    ASSERT_TRUE(prepared.has_value());
    std::vector<double> times;
    for (const auto& e : prepared->cursorEvents)
        times.push_back(e.timestamp);
    EXPECT_EQ(times, (std::vector<double>{0.5, 1.0, 2.0, 2.0}));
    EXPECT_EQ(prepared->cursorEvents[3].event, K::leftClick); // stays after its move
    EXPECT_TRUE(prepared->cursorEventsData->starts_with(
        R"([{"cursorType":"arrow","event":"move","timestamp":0.5,"x":0.25,"y":0.75},)"))
        << *prepared->cursorEventsData;
    EXPECT_EQ(decodeCursorEventsText(*prepared->cursorEventsData).value(), prepared->cursorEvents);
    EXPECT_EQ(prepared->zoomEvents.size(), 1u);
    EXPECT_EQ(prepared->keyboardEvents.front().timestamp, 1.0);
    EXPECT_TRUE(prepared->keyboardEventsData.has_value());
    EXPECT_EQ(prepared->typingSuggestions.size(), 1u);
}

TEST(PreparedRecordedEvents, EmptyListsGiveNoFileAndNothingDerived)
{
    struct Case {
        std::vector<CursorEvent> pointer;
        std::vector<KeyboardEvent> keys;
        bool cursorData;
        bool keyData;
        bool zooms;
    };
    const Case cases[] = {
        {{}, {}, false, false, false},
        {{event(1, CursorEventKind::move)}, {}, true, false, false}, // moves without a click: no zoom
        {{}, {press(1), press(1.1), press(1.2), press(1.3)}, false, true, false},
    };
    for (const Case& c : cases) {
        const auto prepared = prepareRecordedEvents(c.pointer, c.keys);
        ASSERT_TRUE(prepared.has_value());
        EXPECT_EQ(prepared->cursorEventsData.has_value(), c.cursorData);
        EXPECT_EQ(prepared->keyboardEventsData.has_value(), c.keyData);
        EXPECT_EQ(!prepared->zoomEvents.empty(), c.zooms);
        EXPECT_EQ(prepared->typingSuggestions.empty(), c.keys.empty());
    }
}

// One damaged sample would otherwise make the whole recording fail to finish.
TEST(PreparedRecordedEvents, SamplesAFileCantHoldAreLeftOutAlone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto prepared = prepareRecordedEvents(
        {event(nan, CursorEventKind::move), event(1, CursorEventKind::move, inf, 0), event(2, CursorEventKind::move, 3e6, 0),
         event(3, CursorEventKind::leftClick)},
        {press(nan), press(1)});
    ASSERT_TRUE(prepared.has_value());
    EXPECT_EQ(prepared->droppedCursorEvents, 3u);
    EXPECT_EQ(prepared->droppedKeyboardEvents, 1u);
    ASSERT_EQ(prepared->cursorEvents.size(), 1u);
    EXPECT_EQ(prepared->cursorEvents.front().timestamp, 3);
    EXPECT_EQ(prepared->keyboardEvents.size(), 1u);
}

} // namespace
} // namespace pal
