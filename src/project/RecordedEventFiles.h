#pragma once
// The pointer and key event files recorded beside project.json. Both are compact JSON arrays sorted
// by time, written atomically and only when there is something to write; a file that cannot be
// read in full yields an error, never part of its records.

#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

inline constexpr std::string_view cursorEventsFileName = "cursor-events.json";
inline constexpr std::string_view keyboardEventsFileName = "keyboard-events.json";
// The largest files read. An hour of pointer events takes about 20 MiB and is read as a stream;
// key presses are far fewer and are read whole.
inline constexpr std::uint64_t cursorEventsByteLimit = std::uint64_t(512) << 20;
inline constexpr std::uint64_t keyboardEventsByteLimit = std::uint64_t(64) << 20;

struct EventFileError {
    enum class Kind {
        readFailed,      // the file could not be opened or read, is no regular file or is too large
        invalidContent,  // not JSON, or a record is missing a key or has a wrong value
        encodingFailed,  // a record to write holds NaN, infinity, text that is not UTF-8 or a position
                         // beyond cursorCoordinateLimit
        writeFailed,     // the file could not be written; any earlier file is untouched
    };
    Kind kind = Kind::readFailed;
    std::string detail;
    std::string description() const;
};

// Reads the pointer events in one streaming pass, without building a document in memory. A position
// beyond cursorCoordinateLimit marks the file as damaged, as a number too large for a double does.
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
