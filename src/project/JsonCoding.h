#pragma once
// Field-by-field JSON coding shared by every record of the project files.
//
// Each record provides, next to its definition,
//     void readJson(const Json&, Record&);   // throws JsonCodingError
//     Json writeJson(const Record&);         // throws JsonCodingError
// and builds them from JsonObjectReader / JsonObjectWriter. The rules they enforce:
//  - a required key that is missing or null, a value of the wrong type or an unknown enumeration
//    raw value fails the record (and so the whole file);
//  - an optional key that is missing or null reads as absent; an absent field is left out on write;
//  - integer fields take integral numbers within int64 (3 and 3.0) and refuse 2.5 or 1e19;
//  - a non-finite number fails the write instead of becoming null, and so does text that is not
//    UTF-8 (the JSON library would otherwise throw from deep inside the dump);
//  - objects are written with their keys in byte order (std::map), sets sorted.
// Only .cpp files include this header: it pulls in the whole JSON library.

#include "project/CowList.h"
#include "project/EnumRawValue.h"
#include "project/IsoDate.h"
#include "project/Json.h"
#include "project/Uuid.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pal {

// The error value that crosses into callers.
struct JsonError {
    enum class Kind {
        malformed,       // reading: not JSON at all
        invalidValue,    // reading: a missing key, a wrong type or value
        nonFiniteNumber, // writing: NaN or infinity
        invalidText,     // writing: text that is not UTF-8
    };
    Kind kind = Kind::invalidValue;
    std::string path;   // where in the document, e.g. "clipSegments[2].speed"
    std::string reason; // what was wrong
    std::string description() const;
};

// Raised while coding; caught at the file boundary and turned into an error value.
class JsonCodingError : public std::runtime_error {
public:
    JsonCodingError(std::string path, std::string reason, JsonError::Kind kind = JsonError::Kind::invalidValue);
    const std::string& path() const { return m_path; }
    const std::string& reason() const { return m_reason; }
    JsonError::Kind kind() const { return m_kind; }
    // The same failure one level further out ("clipSegments" + "[2].speed").
    JsonCodingError within(std::string_view outer) const;

private:
    std::string m_path;
    std::string m_reason;
    JsonError::Kind m_kind;
};

// Primitive coders.
void readJson(const Json& j, bool& out);
void readJson(const Json& j, double& out);
void readJson(const Json& j, std::int64_t& out);
void readJson(const Json& j, std::string& out);
void readJson(const Json& j, Uuid& out);
void readJson(const Json& j, Timestamp& out);
Json writeJson(bool value);
Json writeJson(double value);
Json writeJson(std::int64_t value);
Json writeJson(const std::string& value);
Json writeJson(const Uuid& value);
Json writeJson(Timestamp value);

template <RawValueEnum E>
void readJson(const Json& j, E& out)
{
    if (!j.is_string())
        throw JsonCodingError({}, "expected text");
    const auto& text = j.get_ref<const std::string&>();
    const auto value = enumFromRawValue<E>(text);
    if (!value)
        throw JsonCodingError({}, "unknown value \"" + text + "\"");
    out = *value;
}

template <RawValueEnum E>
Json writeJson(E value)
{
    return Json(std::string(rawValue(value)));
}

template <class T>
void readJson(const Json& j, std::vector<T>& out)
{
    if (!j.is_array())
        throw JsonCodingError({}, "expected a list");
    out.clear();
    out.reserve(j.size());
    for (std::size_t i = 0; i < j.size(); ++i) {
        T item{};
        try {
            readJson(j[i], item);
        } catch (const JsonCodingError& e) {
            throw e.within("[" + std::to_string(i) + "]");
        }
        out.push_back(std::move(item));
    }
}

template <class T>
Json writeJson(const std::vector<T>& values)
{
    Json out = Json::array();
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            out.push_back(writeJson(values[i]));
        } catch (const JsonCodingError& e) {
            throw e.within("[" + std::to_string(i) + "]");
        }
    }
    return out;
}

template <class T>
void readJson(const Json& j, CowList<T>& out)
{
    std::vector<T> items;
    readJson(j, items);
    out = std::move(items);
}

template <class T>
Json writeJson(const CowList<T>& values)
{
    return writeJson(values.items());
}

template <class T>
void readJson(const Json& j, std::set<T>& out)
{
    std::vector<T> items;
    readJson(j, items);
    out = std::set<T>(items.begin(), items.end());
}

template <class T>
Json writeJson(const std::set<T>& values)
{
    return writeJson(std::vector<T>(values.begin(), values.end())); // sorted, so output is stable
}

// Reads the fields of one JSON object.
class JsonObjectReader {
public:
    explicit JsonObjectReader(const Json& object);

    // The value at key, or nullptr when the key is missing or null.
    const Json* find(std::string_view key) const;
    bool has(std::string_view key) const { return find(key) != nullptr; }

    template <class T>
    T required(std::string_view key) const
    {
        const Json* value = find(key);
        if (!value)
            throw JsonCodingError(std::string(key), "required value is missing");
        return decode<T>(key, *value);
    }

    template <class T>
    std::optional<T> optional(std::string_view key) const
    {
        const Json* value = find(key);
        if (!value)
            return std::nullopt;
        return decode<T>(key, *value);
    }

    // Missing or null takes the fallback; a present value must be valid.
    template <class T>
    T defaulted(std::string_view key, T fallback) const
    {
        const Json* value = find(key);
        if (!value)
            return fallback;
        return decode<T>(key, *value);
    }

private:
    template <class T>
    static T decode(std::string_view key, const Json& value)
    {
        T out{};
        try {
            readJson(value, out);
        } catch (const JsonCodingError& e) {
            throw e.within(key);
        }
        return out;
    }

    const Json& m_object;
};

// Builds one JSON object; keys come out sorted whatever the order of the calls.
class JsonObjectWriter {
public:
    JsonObjectWriter();

    template <class T>
    JsonObjectWriter& required(std::string_view key, const T& value)
    {
        put(key, value);
        return *this;
    }

    template <class T>
    JsonObjectWriter& optional(std::string_view key, const std::optional<T>& value)
    {
        if (value)
            put(key, *value);
        return *this;
    }

    Json take() { return std::move(m_object); }

private:
    template <class T>
    void put(std::string_view key, const T& value)
    {
        try {
            m_object[std::string(key)] = writeJson(value);
        } catch (const JsonCodingError& e) {
            throw e.within(key);
        }
    }

    Json m_object;
};

// Payload-carrying enumerations are objects with one key naming the case. Returns the first of the
// given case keys present in the object (in the order given), or nullopt when none is.
std::optional<std::string_view> firstCaseKey(const Json& object, std::initializer_list<std::string_view> caseKeys);

// Text form of a whole document.
enum class JsonLayout { pretty, compact };
std::string dumpJson(const Json& document, JsonLayout layout);

// Parses text and decodes a T from it; every failure becomes a JsonError.
template <class T>
std::expected<T, JsonError> decodeJsonText(std::string_view text)
{
    Json document = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded())
        return std::unexpected(JsonError{JsonError::Kind::malformed, {}, "the text is not valid JSON"});
    try {
        T value{};
        readJson(document, value);
        return value;
    } catch (const JsonCodingError& e) {
        return std::unexpected(JsonError{JsonError::Kind::invalidValue, e.path(), e.reason()});
    }
}

// Encodes a T as text; a non-finite number or text that is not UTF-8 anywhere fails the whole
// write. Nothing is thrown: callers run from timers and worker threads.
template <class T>
std::expected<std::string, JsonError> encodeJsonText(const T& value, JsonLayout layout)
{
    try {
        return dumpJson(writeJson(value), layout);
    } catch (const JsonCodingError& e) {
        return std::unexpected(JsonError{e.kind(), e.path(), e.reason()});
    } catch (const nlohmann::json::exception& e) {
        return std::unexpected(JsonError{JsonError::Kind::invalidText, {}, e.what()});
    }
}

} // namespace pal
