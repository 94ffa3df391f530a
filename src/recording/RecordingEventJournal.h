#pragma once
// Pointer and key events of a running recording, appended to the package as they come, so that a
// crash leaves them behind for recovery. Each append is one line per journal holding the batch as the
// event files' own JSON text, synced to disk before append() returns; a line cut short by a crash is
// simply not read back. Finalization writes the real event files; the journals then go.

#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"
#include "project/RecordedEventFiles.h"

#include <expected>
#include <filesystem>
#include <string_view>
#include <vector>

namespace pal {

class RecordingEventJournal {
public:
    static constexpr std::string_view cursorJournalFileName = "cursor-events.journal";
    // Holds typed text (passwords too): readable by its owner only, like the key file.
    static constexpr std::string_view keyboardJournalFileName = "keyboard-events.journal";

    explicit RecordingEventJournal(std::filesystem::path package);
    ~RecordingEventJournal();
    RecordingEventJournal(const RecordingEventJournal&) = delete;
    RecordingEventJournal& operator=(const RecordingEventJournal&) = delete;

    // Blocking (it waits for the disk): call it off the main thread, one call at a time. Empty lists
    // write nothing. After a failure the next call tries again with its own batch.
    std::expected<void, EventFileError> append(std::vector<CursorEvent> cursorEvents,
                                               std::vector<KeyboardEvent> keyboardEvents);

    // Every batch that reached the disk whole, in the order written. A missing journal is empty; a
    // damaged line ends the reading there.
    static std::vector<CursorEvent> readCursorEvents(const std::filesystem::path& package);
    static std::vector<KeyboardEvent> readKeyboardEvents(const std::filesystem::path& package);

    // Deletes both journals; a missing one is no error.
    static void remove(const std::filesystem::path& package);

private:
    std::filesystem::path m_package;
    int m_cursorFd = -1;
    int m_keyboardFd = -1;
};

} // namespace pal
