#include "project/EventJournal.h"

#include "platform/system/RegularFile.h"
#include "project/FileCopy.h"
#include "project/JsonCoding.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <iterator>

namespace pal {

std::expected<EventJournalWriter, EventFileError> EventJournalWriter::open(const std::filesystem::path& file, unsigned mode)
{
    auto fd = std::make_unique<FileDescriptor>(
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, mode_t(mode)));
    if (!*fd)
        return std::unexpected(EventFileError{EventFileError::Kind::writeFailed,
                                              "Couldn't open " + file.string() + ": " + std::strerror(errno)});
    return EventJournalWriter(std::move(fd));
}

EventJournalWriter::EventJournalWriter(std::unique_ptr<FileDescriptor> file)
    : m_file(std::move(file))
{
}

EventJournalWriter::EventJournalWriter(EventJournalWriter&&) noexcept = default;
EventJournalWriter& EventJournalWriter::operator=(EventJournalWriter&&) noexcept = default;

EventJournalWriter::~EventJournalWriter()
{
    if (m_file)
        flush();
}

void EventJournalWriter::append(const CursorEvent& event)
{
    if (m_failed)
        return;
    const std::size_t before = m_pending.size();
    if (appendCursorEventJson(m_pending, event))
        m_pending += '\n';
    else
        m_pending.resize(before);
}

void EventJournalWriter::append(const KeyboardEvent& press)
{
    if (m_failed || !std::isfinite(press.timestamp))
        return;
    const auto line = encodeJsonText(press, JsonLayout::compact);
    if (!line)
        return;
    m_pending += *line;
    m_pending += '\n';
}

bool EventJournalWriter::flush()
{
    if (m_failed || !m_file)
        return false;
    std::size_t written = 0;
    while (written < m_pending.size()) {
        const ssize_t n = ::write(m_file->get(), m_pending.data() + written, m_pending.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            m_pending.clear();
            return false;
        }
        written += std::size_t(n);
    }
    m_pending.clear();
    return true;
}

namespace {

// The journal's complete lines: everything up to its last line break.
std::expected<std::string, EventFileError> completeLines(const std::filesystem::path& file, std::uint64_t limit)
{
    auto text = readRegularFile(file, limit);
    if (!text)
        return std::unexpected(
            EventFileError{EventFileError::Kind::readFailed, "Couldn't read " + file.string() + ": " + text.error().description()});
    const auto lastBreak = text->rfind('\n');
    text->resize(lastBreak == std::string::npos ? 0 : lastBreak);
    return std::move(*text);
}

// The lines as one JSON array: a line break never occurs inside a JSON record.
std::string asArray(std::string_view lines)
{
    std::string array;
    array.reserve(lines.size() + 2);
    array += '[';
    for (const char c : lines)
        array += c == '\n' ? ',' : c;
    array += ']';
    return array;
}

// A line holds one record, or a batch of them as an array (a writer that appends batches). All lines
// of records are read as one array; otherwise line by line, up to the first that doesn't read.
template <class Record, class DecodeArray>
std::vector<Record> decodeLines(std::string_view lines, DecodeArray decodeArray)
{
    if (lines.empty())
        return {};
    const auto isBatch = [](std::string_view line) {
        const auto first = line.find_first_not_of(" \t\r");
        return first != std::string_view::npos && line[first] == '[';
    };
    if (!isBatch(lines))
        if (auto all = decodeArray(asArray(lines)))
            return std::move(*all);
    std::vector<Record> records;
    std::size_t start = 0;
    while (start <= lines.size()) {
        const auto end = std::min(lines.find('\n', start), lines.size());
        const std::string_view line = lines.substr(start, end - start);
        if (isBatch(line)) {
            auto batch = decodeArray(std::string(line));
            if (!batch)
                break;
            records.insert(records.end(), std::make_move_iterator(batch->begin()), std::make_move_iterator(batch->end()));
        } else {
            auto one = decodeArray("[" + std::string(line) + "]");
            if (!one || one->size() != 1)
                break;
            records.push_back(std::move(one->front()));
        }
        start = end + 1;
    }
    return records;
}

} // namespace

std::expected<std::vector<CursorEvent>, EventFileError> readCursorEventsJournal(const std::filesystem::path& file)
{
    const auto lines = completeLines(file, cursorEventsByteLimit);
    if (!lines)
        return std::unexpected(lines.error());
    return decodeLines<CursorEvent>(*lines, [](const std::string& text) { return decodeCursorEventsText(text); });
}

std::expected<std::vector<KeyboardEvent>, EventFileError> readKeyboardEventsJournal(const std::filesystem::path& file)
{
    const auto lines = completeLines(file, keyboardEventsByteLimit);
    if (!lines)
        return std::unexpected(lines.error());
    return decodeLines<KeyboardEvent>(
        *lines, [](const std::string& text) { return decodeJsonText<std::vector<KeyboardEvent>>(text); });
}

} // namespace pal
