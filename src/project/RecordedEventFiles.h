#pragma once
// The pointer and key event files recorded beside project.json. Both are compact JSON arrays sorted
// by time, written atomically and only when there is something to write; a file that cannot be
// read in full yields an error, never part of its records.

#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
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

// Stable sorts by time: events of one instant keep their recorded order (a click after its move).
void sortByTime(std::vector<CursorEvent>& events);
void sortByTime(std::vector<KeyboardEvent>& presses);

// The text of the two files, for lists already in time order: compact arrays, the pointer records
// with their keys in byte order. A record that can't be written as the reader reads it is an error.
std::expected<std::string, EventFileError> encodeCursorEvents(std::span<const CursorEvent> events);
std::expected<std::string, EventFileError> encodeKeyboardEvents(std::span<const KeyboardEvent> presses);
// One pointer record as it stands in the file, appended to `out`; false for a record that can't be.
bool appendCursorEventJson(std::string& out, const CursorEvent& event);
// Whether a pointer record can be written so that the reader reads it back.
bool isWritableCursorEvent(const CursorEvent& event);

// Writes encoded text atomically, the key file readable by its owner only.
std::expected<void, EventFileError> writeCursorEventsText(const std::filesystem::path& file, std::string_view text);
std::expected<void, EventFileError> writeKeyboardEventsText(const std::filesystem::path& file, std::string_view text);

// Reads pointer records from JSON text holding one array; the streaming reader of the file.
std::expected<std::vector<CursorEvent>, EventFileError> decodeCursorEventsText(std::string_view text);

// As for pointer events. The file can hold typed passwords, so it is created readable by its owner only.
std::expected<bool, EventFileError> writeKeyboardEventsFile(const std::filesystem::path& file,
                                                            std::vector<KeyboardEvent> presses);

} // namespace pal
