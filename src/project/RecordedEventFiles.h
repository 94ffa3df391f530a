#pragma once
// The pointer and key event files recorded beside project.json. Both are compact JSON arrays sorted
// by time, written atomically and only when there is something to write; a file that cannot be
// read in full yields an error, never part of its records.

#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

inline constexpr std::string_view cursorEventsFileName = "cursor-events.json";
inline constexpr std::string_view keyboardEventsFileName = "keyboard-events.json";

struct EventFileError {
    enum class Kind {
        readFailed,      // the file could not be opened or read
        invalidContent,  // not JSON, or a record is missing a key or has a wrong value
        encodingFailed,  // a record to write holds NaN, infinity or text that is not UTF-8
        writeFailed,     // the file could not be written; any earlier file is untouched
    };
    Kind kind = Kind::readFailed;
    std::string detail;
    std::string description() const;
};

// Reads the pointer events in one streaming pass, without building a document in memory.
std::expected<std::vector<CursorEvent>, EventFileError> readCursorEventsFile(const std::filesystem::path& file);

// Writes the events sorted by time (a click stays after the move of its tick). An empty list writes
// nothing and gives false; true means the file was written.
std::expected<bool, EventFileError> writeCursorEventsFile(const std::filesystem::path& file,
                                                          std::vector<CursorEvent> events);

std::expected<std::vector<KeyboardEvent>, EventFileError> readKeyboardEventsFile(const std::filesystem::path& file);

// As for pointer events. The file can hold typed passwords, so it is created readable by its owner only.
std::expected<bool, EventFileError> writeKeyboardEventsFile(const std::filesystem::path& file,
                                                            std::vector<KeyboardEvent> presses);

} // namespace pal
