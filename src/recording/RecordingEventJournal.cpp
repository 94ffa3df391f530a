#include "recording/RecordingEventJournal.h"

#include "platform/system/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

namespace pal {
namespace {

EventFileError journalWriteError(const std::filesystem::path& file, int code)
{
    return {EventFileError::Kind::writeFailed, "Couldn't append to " + file.string() + ": " + std::strerror(code)};
}

std::expected<void, EventFileError> appendLine(int& fd, const std::filesystem::path& file, mode_t mode, std::string line)
{
    if (fd < 0) {
        fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0)
            return std::unexpected(journalWriteError(file, errno));
    }
    line += '\n';
    std::string_view rest = line;
    while (!rest.empty()) {
        const auto written = ::write(fd, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(journalWriteError(file, errno));
        }
        rest.remove_prefix(std::size_t(written));
    }
    if (::fdatasync(fd) != 0)
        return std::unexpected(journalWriteError(file, errno));
    return {};
}

// The batches of one journal: complete lines only, up to the first one that doesn't decode.
template <class Event, class Decode>
std::vector<Event> readJournal(const std::filesystem::path& file, Decode decode)
{
    std::vector<Event> events;
    const auto text = readRegularFile(file, cursorEventsByteLimit);
    if (!text)
        return events;
    std::string_view rest = *text;
    for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
        auto batch = decode(rest.substr(0, end));
        if (!batch)
            break;
        events.insert(events.end(), std::make_move_iterator(batch->begin()), std::make_move_iterator(batch->end()));
        rest.remove_prefix(end + 1);
    }
    return events;
}

} // namespace

RecordingEventJournal::RecordingEventJournal(std::filesystem::path package)
    : m_package(std::move(package))
{
}

RecordingEventJournal::~RecordingEventJournal()
{
    for (const int fd : {m_cursorFd, m_keyboardFd})
        if (fd >= 0)
            ::close(fd);
}

std::expected<void, EventFileError> RecordingEventJournal::append(std::vector<CursorEvent> cursorEvents,
                                                                  std::vector<KeyboardEvent> keyboardEvents)
{
    std::expected<void, EventFileError> outcome;
    if (!cursorEvents.empty()) {
        auto text = encodeCursorEvents(std::move(cursorEvents));
        if (!text)
            outcome = std::unexpected(text.error());
        else if (auto appended = appendLine(m_cursorFd, m_package / cursorJournalFileName, 0644, std::move(*text)); !appended)
            outcome = appended;
    }
    if (!keyboardEvents.empty()) {
        auto text = encodeKeyboardEvents(std::move(keyboardEvents));
        if (!text)
            return std::unexpected(text.error());
        if (auto appended = appendLine(m_keyboardFd, m_package / keyboardJournalFileName, 0600, std::move(*text)); !appended)
            return appended;
    }
    return outcome;
}

std::vector<CursorEvent> RecordingEventJournal::readCursorEvents(const std::filesystem::path& package)
{
    return readJournal<CursorEvent>(package / cursorJournalFileName, decodeCursorEvents);
}

std::vector<KeyboardEvent> RecordingEventJournal::readKeyboardEvents(const std::filesystem::path& package)
{
    return readJournal<KeyboardEvent>(package / keyboardJournalFileName, decodeKeyboardEvents);
}

void RecordingEventJournal::remove(const std::filesystem::path& package)
{
    std::error_code ignored;
    std::filesystem::remove(package / cursorJournalFileName, ignored);
    std::filesystem::remove(package / keyboardJournalFileName, ignored);
}

} // namespace pal
