#pragma once
// The recorded pointer and key events of a finished recording, put in order, encoded as the text
// of their files and turned into the project's automatic zoom regions and typing suggestions. All
// in memory: nothing here touches a file.

#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"
#include "project/RecordedEventFiles.h"
#include "project/TypingSuggestion.h"
#include "project/ZoomEvent.h"

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal {

struct PreparedRecordedEvents {
    std::vector<CursorEvent> cursorEvents;     // in time order; a click stays after the move of its tick
    std::vector<KeyboardEvent> keyboardEvents; // in time order
    std::optional<std::string> cursorEventsData;   // absent without pointer events
    std::optional<std::string> keyboardEventsData; // absent without key events
    std::vector<ZoomEvent> zoomEvents;                // one per cluster of clicks
    std::vector<TypingSuggestion> typingSuggestions;  // stretches of typing
    // Samples left out because a file could not hold them (a time that is not a number, a
    // position far outside the recording): one bad sample costs only itself.
    std::size_t droppedCursorEvents = 0;
    std::size_t droppedKeyboardEvents = 0;

    bool operator==(const PreparedRecordedEvents&) const = default;
};

// The automatic zooms of a new recording's clicks: 0.5 s lead, 2 s extra hold, scale 2, clicks
// less than 5 s apart in one zoom. Finishing and recovering a recording give the same zooms.
std::vector<ZoomEvent> recordedClickZooms(std::span<const CursorEvent> eventsInTimeOrder);

// Fails only when a list can't be encoded (a key label that is not UTF-8).
std::expected<PreparedRecordedEvents, EventFileError> prepareRecordedEvents(std::vector<CursorEvent> cursorEvents,
                                                                            std::vector<KeyboardEvent> keyboardEvents);

} // namespace pal
