#include "recording/PreparedRecordedEvents.h"

#include "features/zoomcursor/zoom/AutomaticZoomEvents.h"
#include "platform/log/AppLog.h"

#include <cmath>

namespace pal {

std::vector<ZoomEvent> recordedClickZooms(std::span<const CursorEvent> eventsInTimeOrder)
{
    return automaticZoomEvents(eventsInTimeOrder, AutomaticZoomParameters{
                                                      .leadSeconds = 0.5,
                                                      .extraHoldSeconds = 2.0,
                                                      .scale = 2.0,
                                                      .gapSeconds = 5.0,
                                                  });
}

std::expected<PreparedRecordedEvents, EventFileError> prepareRecordedEvents(std::vector<CursorEvent> cursorEvents,
                                                                            std::vector<KeyboardEvent> keyboardEvents)
{
    PreparedRecordedEvents prepared;
    prepared.droppedCursorEvents = std::erase_if(cursorEvents, [](const CursorEvent& e) { return !isWritableCursorEvent(e); });
    prepared.droppedKeyboardEvents =
        std::erase_if(keyboardEvents, [](const KeyboardEvent& e) { return !std::isfinite(e.timestamp); });
    if (prepared.droppedCursorEvents > 0)
        AppLog::warning(LogCategory::cursor, "Left out %ld pointer samples that can't be stored",
                        {std::int64_t(prepared.droppedCursorEvents)});
    if (prepared.droppedKeyboardEvents > 0)
        AppLog::warning(LogCategory::keyboard, "Left out %ld key presses without a valid time",
                        {std::int64_t(prepared.droppedKeyboardEvents)});

    sortByTime(cursorEvents);
    sortByTime(keyboardEvents);

    if (!cursorEvents.empty()) {
        auto text = encodeCursorEvents(cursorEvents);
        if (!text)
            return std::unexpected(text.error());
        prepared.cursorEventsData = std::move(*text);
        prepared.zoomEvents = recordedClickZooms(cursorEvents);
    }
    if (!keyboardEvents.empty()) {
        auto text = encodeKeyboardEvents(keyboardEvents);
        if (!text)
            return std::unexpected(text.error());
        prepared.keyboardEventsData = std::move(*text);
        prepared.typingSuggestions = TypingSuggestion::detect(keyboardEvents);
    }
    prepared.cursorEvents = std::move(cursorEvents);
    prepared.keyboardEvents = std::move(keyboardEvents);
    return prepared;
}

} // namespace pal
