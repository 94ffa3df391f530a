#include "project/RecordedEventFiles.h"

#include "platform/system/RegularFile.h"
#include "project/AtomicFile.h"
#include "project/JsonCoding.h"
#include "project/TimeOrder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <istream>
#include <memory>
#include <optional>
#include <sstream>

namespace pal {
namespace {

constexpr mode_t sharedFileMode = 0644;
constexpr mode_t ownerOnlyFileMode = 0600;

EventFileError writeError(const std::filesystem::path& file, const std::string& what, int code)
{
    return {EventFileError::Kind::writeFailed, what + " " + file.string() + ": " + std::strerror(code)};
}

// Readers see the old file or the new one, never a part; the mode applies from creation on.
std::expected<void, EventFileError> writeEventFile(const std::filesystem::path& file, std::string_view bytes,
                                                   mode_t mode)
{
    if (auto written = writeFileAtomically(file, bytes, mode); !written)
        return std::unexpected(writeError(file, "Couldn't write", written.error().value()));
    return {};
}

bool appendNumber(std::string& out, double value)
{
    if (!std::isfinite(value))
        return false;
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
    return true;
}

// Streaming reader of the pointer file: one pass, one record held at a time.
class CursorEventsReader : public nlohmann::json_sax<Json> {
public:
    std::vector<CursorEvent> events;
    std::string error;

    bool null() override { return scalar(Value::null); }
    bool boolean(bool) override { return scalar(Value::other); }
    bool number_integer(number_integer_t v) override { return number(double(v)); }
    bool number_unsigned(number_unsigned_t v) override { return number(double(v)); }
    bool number_float(number_float_t v, const string_t&) override { return number(v); }
    bool binary(binary_t&) override { return scalar(Value::other); }

    bool string(string_t& text) override
    {
        if (m_skipDepth > 0)
            return true;
        if (m_depth == recordDepth && m_field == Field::cursorType)
            return setEnum(text, m_record.cursorType);
        if (m_depth == recordDepth && m_field == Field::event)
            return setEnum(text, m_record.event);
        return scalar(Value::other);
    }

    bool start_object(std::size_t) override
    {
        if (m_skipDepth > 0 || (m_depth == recordDepth)) {
            if (m_depth == recordDepth && m_field != Field::unknown)
                return fail(wrongTypeText());
            ++m_skipDepth;
            return true;
        }
        if (m_depth != listDepth)
            return fail("expected a list");
        m_depth = recordDepth;
        m_record = CursorEvent{};
        m_seen = 0;
        return true;
    }

    bool key(string_t& name) override
    {
        if (m_skipDepth > 0)
            return true;
        m_field = Field::unknown;
        m_fieldName = name;
        static constexpr std::array<std::pair<std::string_view, Field>, 5> fields{{
            {"timestamp", Field::timestamp},
            {"x", Field::x},
            {"y", Field::y},
            {"cursorType", Field::cursorType},
            {"event", Field::event},
        }};
        for (const auto& [text, field] : fields)
            if (name == text)
                m_field = field;
        return true;
    }

    bool end_object() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        for (const char* name : {"timestamp", "x", "y", "cursorType", "event"}) {
            if (!(m_seen & bitOf(fieldNamed(name)))) {
                m_fieldName = name;
                return fail("required value is missing");
            }
        }
        events.push_back(m_record);
        m_depth = listDepth;
        m_field = Field::unknown;
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (m_skipDepth > 0 || m_depth == recordDepth) {
            if (m_depth == recordDepth && m_field != Field::unknown)
                return fail(wrongTypeText());
            ++m_skipDepth;
            return true;
        }
        if (m_depth != topDepth)
            return fail("expected an object");
        m_depth = listDepth;
        return true;
    }

    bool end_array() override
    {
        if (m_skipDepth > 0) {
            --m_skipDepth;
            return true;
        }
        m_depth = topDepth;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        error = "the text is not valid JSON (at byte " + std::to_string(position) + ")";
        return false;
    }

private:
    enum class Field { timestamp, x, y, cursorType, event, unknown };
    enum class Value { null, other };
    static constexpr int topDepth = 0;
    static constexpr int listDepth = 1;
    static constexpr int recordDepth = 2;

    static unsigned bitOf(Field f) { return 1u << unsigned(f); }
    static Field fieldNamed(std::string_view name)
    {
        if (name == "timestamp")
            return Field::timestamp;
        if (name == "x")
            return Field::x;
        if (name == "y")
            return Field::y;
        return name == "cursorType" ? Field::cursorType : Field::event;
    }

    std::string wrongTypeText() const
    {
        return m_field == Field::cursorType || m_field == Field::event ? "expected text" : "expected a number";
    }

    bool fail(const std::string& reason)
    {
        std::string where;
        if (m_depth == recordDepth)
            where = "[" + std::to_string(events.size()) + "]." + m_fieldName + ": ";
        else if (m_depth == listDepth)
            where = "[" + std::to_string(events.size()) + "]: ";
        error = where + reason;
        return false;
    }

    bool scalar(Value value)
    {
        if (m_skipDepth > 0)
            return true;
        if (m_depth == topDepth)
            return fail("expected a list");
        if (m_depth == listDepth)
            return fail("expected an object");
        if (m_field == Field::unknown)
            return true;
        if (value == Value::null) { // null reads as missing
            m_seen &= ~bitOf(m_field);
            return true;
        }
        return fail(wrongTypeText());
    }

    bool number(double value)
    {
        if (m_skipDepth > 0)
            return true;
        if (m_depth != recordDepth || m_field == Field::unknown)
            return scalar(Value::other);
        if ((m_field == Field::x || m_field == Field::y) && !(std::abs(value) <= cursorCoordinateLimit))
            return fail("the position lies far outside the recording");
        switch (m_field) {
        case Field::timestamp: m_record.timestamp = value; break;
        case Field::x: m_record.x = value; break;
        case Field::y: m_record.y = value; break;
        default: return fail("expected text");
        }
        m_seen |= bitOf(m_field);
        return true;
    }

    template <class E>
    bool setEnum(const std::string& text, E& out)
    {
        const auto value = enumFromRawValue<E>(text);
        if (!value)
            return fail("unknown value \"" + text + "\"");
        out = *value;
        m_seen |= bitOf(m_field);
        return true;
    }

    int m_depth = topDepth;
    int m_skipDepth = 0; // nesting inside a value of a key we don't know
    Field m_field = Field::unknown;
    std::string m_fieldName;
    CursorEvent m_record;
    unsigned m_seen = 0;
};

// The pointer file as the program writes it, read at memory speed: an array of flat objects whose
// values are numbers and plain strings, in any order and spacing. Anything else (escapes, null, a
// nested value, a number a double can't hold, a missing field, an unknown name, anything that isn't
// JSON) fails it, and the file is read again by the full reader, which accepts or refuses it and
// says why; so the two always agree. The text may come in pieces of any size: a record is read
// once its last byte has come, so a large file needs no more memory than one piece and its events.
class FastCursorEventsReader {
public:
    enum class Result { needMore, done, failed };

    explicit FastCursorEventsReader(std::size_t expectedBytes)
    {
        // A written record takes about 110 bytes: one allocation for the usual file.
        m_events.reserve(expectedBytes / 100 + 1);
    }

    // Reads what it can of `text`, what follows the bytes taken before (`last`: the input ends with
    // it). `used` says how many bytes it took; the others must come again, followed by more.
    Result feed(std::string_view text, bool last, std::size_t& used)
    {
        m_at = text.data();
        m_end = text.data() + text.size();
        m_last = last;
        const char* taken = m_at;
        Result result = Result::done;
        while (result == Result::done && m_state != State::finished) {
            m_hitEnd = false;
            if (step())
                taken = m_at;
            else
                result = m_hitEnd && !m_last ? Result::needMore : Result::failed;
        }
        used = std::size_t(taken - text.data());
        return result;
    }

    std::vector<CursorEvent> take() { return std::move(m_events); }

private:
    enum class State { start, firstRecord, afterRecord, nextRecord, trailing, finished };
    enum Field : unsigned { timestamp = 1, x = 2, y = 4, cursorType = 8, kind = 16, all = 31 };

    // One step of the grammar; false when the text ends too soon (m_hitEnd) or doesn't fit.
    bool step()
    {
        skipSpace();
        switch (m_state) {
        case State::start:
            if (!take('['))
                return false;
            m_state = State::firstRecord;
            return true;
        case State::firstRecord:
            if (take(']')) {
                m_state = State::trailing;
                return true;
            }
            [[fallthrough]];
        case State::nextRecord: {
            CursorEvent event;
            if (!record(event))
                return false;
            m_events.push_back(event);
            m_state = State::afterRecord;
            return true;
        }
        case State::afterRecord:
            if (take(','))
                m_state = State::nextRecord;
            else if (take(']'))
                m_state = State::trailing;
            else
                return false;
            return true;
        case State::trailing:
            if (!atEnd() || !m_last)
                return false;
            m_state = State::finished;
            return true;
        case State::finished:
            return true;
        }
        return false;
    }

    bool atEnd()
    {
        if (m_at != m_end)
            return false;
        m_hitEnd = true;
        return true;
    }

    bool take(char c)
    {
        if (atEnd() || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    void skipSpace()
    {
        while (!atEnd() && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // A string of printable ASCII without escapes.
    std::optional<std::string_view> plainString()
    {
        if (!take('"'))
            return std::nullopt;
        const char* start = m_at;
        while (!atEnd() && *m_at != '"') {
            const auto c = static_cast<unsigned char>(*m_at);
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return std::nullopt;
            ++m_at;
        }
        if (atEnd())
            return std::nullopt;
        return std::string_view(start, std::size_t(m_at++ - start));
    }

    bool skipDigits()
    {
        const char* start = m_at;
        while (!atEnd() && *m_at >= '0' && *m_at <= '9')
            ++m_at;
        return m_at != start;
    }

    // A number as JSON spells it, held by a double. One that runs to the end of a piece may go on
    // in the next.
    std::optional<double> number()
    {
        const char* start = m_at;
        take('-');
        if (take('0')) {
        } else if (!atEnd() && *m_at >= '1' && *m_at <= '9') {
            skipDigits();
        } else {
            return std::nullopt;
        }
        bool integral = true;
        if (take('.')) {
            integral = false;
            if (!skipDigits())
                return std::nullopt;
        }
        if (!atEnd() && (*m_at == 'e' || *m_at == 'E')) {
            integral = false;
            ++m_at;
            if (!take('+'))
                take('-');
            if (!skipDigits())
                return std::nullopt;
        }
        if (atEnd() && !m_last)
            return std::nullopt;
        double value = 0;
        const auto [end, error] = std::from_chars(start, m_at, value);
        if (error != std::errc() || end != m_at || !std::isfinite(value))
            return std::nullopt;
        // A whole number is an integer to JSON, and integers have no negative zero.
        return integral && value == 0 ? 0.0 : value;
    }

    bool record(CursorEvent& event)
    {
        if (!take('{'))
            return false;
        unsigned seen = 0;
        do {
            skipSpace();
            const auto name = plainString();
            skipSpace();
            if (!name || !take(':'))
                return false;
            skipSpace();
            if (atEnd())
                return false;
            if (*m_at == '"') {
                const auto text = plainString();
                if (!text)
                    return false;
                if (*name == "cursorType") {
                    const auto type = enumFromRawValue<CursorType>(*text);
                    if (!type)
                        return false;
                    event.cursorType = *type;
                    seen |= cursorType;
                } else if (*name == "event") {
                    const auto eventKind = enumFromRawValue<CursorEventKind>(*text);
                    if (!eventKind)
                        return false;
                    event.event = *eventKind;
                    seen |= kind;
                } else if (*name == "timestamp" || *name == "x" || *name == "y") {
                    return false;
                }
            } else {
                const auto value = number();
                if (!value)
                    return false;
                if (*name == "timestamp") {
                    event.timestamp = *value;
                    seen |= timestamp;
                } else if (*name == "x" || *name == "y") {
                    if (!(std::abs(*value) <= cursorCoordinateLimit))
                        return false;
                    (*name == "x" ? event.x : event.y) = *value;
                    seen |= *name == "x" ? x : y;
                } else if (*name == "cursorType" || *name == "event") {
                    return false;
                }
            }
            skipSpace();
        } while (take(','));
        return take('}') && seen == all;
    }

    std::vector<CursorEvent> m_events;
    State m_state = State::start;
    const char* m_at = nullptr;
    const char* m_end = nullptr;
    bool m_last = false;
    bool m_hitEnd = false;
};

EventFileError readError(const std::filesystem::path& file, const FileReadError& error)
{
    return {EventFileError::Kind::readFailed, "Couldn't read " + file.string() + ": " + error.description()};
}

} // namespace

std::string EventFileError::description() const
{
    switch (kind) {
    case Kind::readFailed: return "The event file couldn't be read. " + detail;
    case Kind::invalidContent: return "The event file is damaged: " + detail + ".";
    case Kind::encodingFailed: return "An event can't be written: " + detail + ".";
    case Kind::writeFailed: return "The event file couldn't be written. " + detail;
    }
    return detail;
}

namespace {

std::expected<std::vector<CursorEvent>, EventFileError> parseFully(std::string_view text)
{
    CursorEventsReader reader;
    bool complete = false;
    try {
        complete = Json::sax_parse(text.begin(), text.end(), &reader, Json::input_format_t::json, /*strict=*/true);
    } catch (const std::exception& e) {
        reader.error = e.what();
    }
    if (!complete)
        return std::unexpected(EventFileError{EventFileError::Kind::invalidContent, reader.error});
    return std::move(reader.events);
}

std::expected<std::vector<CursorEvent>, EventFileError> parseCursorEvents(std::string_view text)
{
    FastCursorEventsReader fast(text.size());
    std::size_t used = 0;
    if (fast.feed(text, true, used) == FastCursorEventsReader::Result::done)
        return fast.take();
    return parseFully(text);
}

} // namespace

std::expected<std::vector<CursorEvent>, EventFileError> readCursorEventsFile(const std::filesystem::path& file)
{
    auto opened = RegularFile::open(file, cursorEventsByteLimit);
    if (!opened)
        return std::unexpected(readError(file, opened.error()));
    // A piece at a time through one buffer: the whole file copied into fresh memory would cost more
    // in page faults than reading and parsing it.
    constexpr std::size_t pieceBytes = std::size_t(1) << 20;
    const auto buffer = opened->streamBuffer();
    FastCursorEventsReader fast(std::size_t(opened->size()));
    std::string piece;
    std::uint64_t remaining = opened->size();
    auto result = FastCursorEventsReader::Result::needMore;
    while (result == FastCursorEventsReader::Result::needMore) {
        const std::size_t kept = piece.size();
        piece.resize(kept + std::size_t(std::min<std::uint64_t>(pieceBytes, remaining)));
        const auto got = std::size_t(buffer->sgetn(piece.data() + kept, std::streamsize(piece.size() - kept)));
        if (buffer->error())
            return std::unexpected(readError(file, FileReadError{FileReadError::Kind::unreadable, buffer->error(), 0}));
        piece.resize(kept + got);
        remaining -= got;
        const bool last = remaining == 0 || got == 0;
        std::size_t used = 0;
        result = fast.feed(piece, last, used);
        piece.erase(0, used);
    }
    if (result == FastCursorEventsReader::Result::done)
        return fast.take();
    // Not the usual form: the full reader reads the file again from its start and decides.
    const auto text = readRegularFile(file, cursorEventsByteLimit);
    if (!text)
        return std::unexpected(readError(file, text.error()));
    return parseFully(*text);
}

std::expected<std::vector<CursorEvent>, EventFileError> decodeCursorEventsText(std::string_view text)
{
    return parseCursorEvents(text);
}

void sortByTime(std::vector<CursorEvent>& events)
{
    std::ranges::stable_sort(events, [](const CursorEvent& a, const CursorEvent& b) { return lessNaNLast(a.timestamp, b.timestamp); });
}

void sortByTime(std::vector<KeyboardEvent>& presses)
{
    std::ranges::stable_sort(presses,
                             [](const KeyboardEvent& a, const KeyboardEvent& b) { return lessNaNLast(a.timestamp, b.timestamp); });
}

bool isWritableCursorEvent(const CursorEvent& event)
{
    // The reader refuses positions this far out, so the file would not read back.
    return std::isfinite(event.timestamp) && std::abs(event.x) <= cursorCoordinateLimit
        && std::abs(event.y) <= cursorCoordinateLimit;
}

bool appendCursorEventJson(std::string& out, const CursorEvent& e)
{
    if (!isWritableCursorEvent(e))
        return false;
    // Keys in byte order; raw values need no escaping.
    out += R"({"cursorType":")";
    out += rawValue(e.cursorType);
    out += R"(","event":")";
    out += rawValue(e.event);
    out += R"(","timestamp":)";
    appendNumber(out, e.timestamp);
    out += R"(,"x":)";
    appendNumber(out, e.x);
    out += R"(,"y":)";
    appendNumber(out, e.y);
    out += '}';
    return true;
}

namespace {

EventFileError unwritableRecord(std::size_t index, const CursorEvent& e)
{
    const bool finite = std::isfinite(e.timestamp) && std::isfinite(e.x) && std::isfinite(e.y);
    return {EventFileError::Kind::encodingFailed,
            "record " + std::to_string(index)
                + (finite ? " holds a position far outside the recording" : " holds a non-finite number")};
}

} // namespace

std::expected<std::string, EventFileError> encodeCursorEvents(std::span<const CursorEvent> events)
{
    constexpr std::size_t typicalRecordBytes = 96;
    std::string text;
    text.reserve(events.size() * typicalRecordBytes + 2);
    text += '[';
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (i > 0)
            text += ',';
        if (!appendCursorEventJson(text, events[i]))
            return std::unexpected(unwritableRecord(i, events[i]));
    }
    text += ']';
    return text;
}

std::expected<std::string, EventFileError> encodeKeyboardEvents(std::span<const KeyboardEvent> presses)
{
    for (std::size_t i = 0; i < presses.size(); ++i)
        if (!std::isfinite(presses[i].timestamp))
            return std::unexpected(EventFileError{EventFileError::Kind::encodingFailed,
                                                  "press " + std::to_string(i) + " has a non-finite time"});
    const auto text = encodeJsonText(std::vector<KeyboardEvent>(presses.begin(), presses.end()), JsonLayout::compact);
    if (!text)
        return std::unexpected(EventFileError{EventFileError::Kind::encodingFailed, text.error().description()});
    return *text;
}

std::expected<void, EventFileError> writeCursorEventsText(const std::filesystem::path& file, std::string_view text)
{
    return writeEventFile(file, text, sharedFileMode);
}

std::expected<void, EventFileError> writeKeyboardEventsText(const std::filesystem::path& file, std::string_view text)
{
    return writeEventFile(file, text, ownerOnlyFileMode);
}

std::expected<bool, EventFileError> writeCursorEventsFile(const std::filesystem::path& file,
                                                          std::vector<CursorEvent> events)
{
    if (events.empty())
        return false;
    // Checked before the sort, so that the sort sees finite times only.
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!isWritableCursorEvent(events[i]))
            return std::unexpected(unwritableRecord(i, events[i]));
    sortByTime(events);
    const auto text = encodeCursorEvents(events);
    if (!text)
        return std::unexpected(text.error());
    if (auto written = writeCursorEventsText(file, *text); !written)
        return std::unexpected(written.error());
    return true;
}

std::expected<std::vector<KeyboardEvent>, EventFileError> readKeyboardEventsFile(const std::filesystem::path& file)
{
    const auto text = readRegularFile(file, keyboardEventsByteLimit);
    if (!text)
        return std::unexpected(readError(file, text.error()));
    auto presses = decodeJsonText<std::vector<KeyboardEvent>>(*text);
    if (!presses) {
        const JsonError& e = presses.error();
        return std::unexpected(
            EventFileError{EventFileError::Kind::invalidContent, e.path.empty() ? e.reason : e.path + ": " + e.reason});
    }
    return std::move(*presses);
}

std::expected<bool, EventFileError> writeKeyboardEventsFile(const std::filesystem::path& file,
                                                            std::vector<KeyboardEvent> presses)
{
    if (presses.empty())
        return false;
    // Checked before the sort, as for pointer events.
    for (std::size_t i = 0; i < presses.size(); ++i)
        if (!std::isfinite(presses[i].timestamp))
            return std::unexpected(EventFileError{EventFileError::Kind::encodingFailed,
                                                  "press " + std::to_string(i) + " has a non-finite time"});
    sortByTime(presses);
    const auto text = encodeKeyboardEvents(presses);
    if (!text)
        return std::unexpected(text.error());
    if (auto written = writeKeyboardEventsText(file, *text); !written)
        return std::unexpected(written.error());
    return true;
}

} // namespace pal
