#pragma once
// Journals of the pointer and key events of a recording in progress: one JSON record per line,
// appended to a file in the package as the recording goes, so that a recording that never finishes
// still has its events up to the last flush. Finishing a recording writes the ordinary event files
// and removes the journals.

#include "project/CursorEvent.h"
#include "project/KeyboardEvent.h"
#include "project/RecordedEventFiles.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

inline constexpr std::string_view cursorEventsJournalFileName = "cursor-events.journal";
inline constexpr std::string_view keyboardEventsJournalFileName = "keyboard-events.journal";

class FileDescriptor;

// Not thread-safe: one owner appends and flushes.
class EventJournalWriter {
public:
    // Creates the file (or appends to it), with `mode` for a new file: 0600 for key presses.
    static std::expected<EventJournalWriter, EventFileError> open(const std::filesystem::path& file, unsigned mode);
    EventJournalWriter(EventJournalWriter&&) noexcept;
    EventJournalWriter& operator=(EventJournalWriter&&) noexcept;
    ~EventJournalWriter(); // flushes what waits

    // The record waits in memory until the next flush. A record the event file could not hold
    // (a non-finite time or a position far outside the recording) is left out.
    void append(const CursorEvent& event);
    void append(const KeyboardEvent& press);
    // Hands the waiting records to the kernel, whole lines only. False once a write failed; the
    // journal then keeps what it had and takes no more.
    bool flush();
    std::size_t pendingBytes() const { return m_pending.size(); }

private:
    explicit EventJournalWriter(std::unique_ptr<FileDescriptor> file);
    std::unique_ptr<FileDescriptor> m_file;
    std::string m_pending;
    bool m_failed = false;
};

// The records of a journal up to its last complete one: a line cut short by a crash, and anything
// after a damaged line, is left out. A line may also hold a batch of records as one array, as a
// writer that appends whole batches leaves them. Only a journal that can't be read at all is an error.
std::expected<std::vector<CursorEvent>, EventFileError> readCursorEventsJournal(const std::filesystem::path& file);
std::expected<std::vector<KeyboardEvent>, EventFileError> readKeyboardEventsJournal(const std::filesystem::path& file);

} // namespace pal
