#include "project/JsonCoding.h"

#include "platform/system/TextBytes.h"

#include <cmath>
#include <limits>

namespace pal {

JsonCodingError::JsonCodingError(std::string path, std::string reason, JsonError::Kind kind)
    : std::runtime_error(path.empty() ? reason : path + ": " + reason)
    , m_path(std::move(path))
    , m_reason(std::move(reason))
    , m_kind(kind)
{
}

JsonCodingError JsonCodingError::within(std::string_view outer) const
{
    std::string joined(outer);
    if (!m_path.empty()) {
        if (m_path.front() != '[')
            joined += '.';
        joined += m_path;
    }
    return JsonCodingError(std::move(joined), m_reason, m_kind);
}

std::string JsonError::description() const
{
    std::string text;
    switch (kind) {
    case Kind::malformed: text = "The file is damaged: "; break;
    case Kind::invalidValue: text = "The file holds an invalid value"; break;
    case Kind::nonFiniteNumber:
    case Kind::invalidText: text = "A value can't be written"; break;
    }
    if (kind != Kind::malformed && !path.empty())
        text += " at \"" + path + "\"";
    if (kind != Kind::malformed)
        text += ": ";
    text += reason;
    if (text.empty() || text.back() != '.')
        text += '.';
    return text;
}

void readJson(const Json& j, bool& out)
{
    if (!j.is_boolean())
        throw JsonCodingError({}, "expected true or false");
    out = j.get<bool>();
}

void readJson(const Json& j, double& out)
{
    if (!j.is_number())
        throw JsonCodingError({}, "expected a number");
    out = j.get<double>();
}

void readJson(const Json& j, std::int64_t& out)
{
    constexpr double twoTo63 = 9223372036854775808.0;
    if (j.is_number_integer() && !j.is_number_unsigned()) {
        out = j.get<std::int64_t>();
        return;
    }
    if (j.is_number_unsigned()) {
        const auto value = j.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
            throw JsonCodingError({}, "whole number out of range");
        out = std::int64_t(value);
        return;
    }
    if (j.is_number_float()) {
        const double value = j.get<double>();
        if (!std::isfinite(value) || std::trunc(value) != value)
            throw JsonCodingError({}, "expected a whole number");
        if (value < -twoTo63 || value >= twoTo63)
            throw JsonCodingError({}, "whole number out of range");
        out = std::int64_t(value);
        return;
    }
    throw JsonCodingError({}, "expected a whole number");
}

void readJson(const Json& j, std::string& out)
{
    if (!j.is_string())
        throw JsonCodingError({}, "expected text");
    out = j.get<std::string>();
}

void readJson(const Json& j, Uuid& out)
{
    if (!j.is_string())
        throw JsonCodingError({}, "expected an identifier");
    const auto id = Uuid::fromString(j.get_ref<const std::string&>());
    if (!id)
        throw JsonCodingError({}, "invalid identifier");
    out = *id;
}

void readJson(const Json& j, Timestamp& out)
{
    if (!j.is_string())
        throw JsonCodingError({}, "expected a date");
    const auto date = parseIsoDate(j.get_ref<const std::string&>());
    if (!date)
        throw JsonCodingError({}, "invalid date");
    out = *date;
}

Json writeJson(bool value) { return Json(value); }

Json writeJson(double value)
{
    if (!std::isfinite(value))
        throw JsonCodingError({}, "the number is not finite", JsonError::Kind::nonFiniteNumber);
    return Json(value);
}

Json writeJson(std::int64_t value) { return Json(value); }
Json writeJson(const std::string& value)
{
    if (!isValidUtf8(value))
        throw JsonCodingError({}, "the text is not valid UTF-8", JsonError::Kind::invalidText);
    return Json(value);
}
Json writeJson(const Uuid& value) { return Json(value.toString()); }
Json writeJson(Timestamp value) { return Json(formatIsoDate(value)); }

JsonObjectReader::JsonObjectReader(const Json& object)
    : m_object(object)
{
    if (!object.is_object())
        throw JsonCodingError({}, "expected an object");
}

const Json* JsonObjectReader::find(std::string_view key) const
{
    const auto it = m_object.find(key);
    if (it == m_object.end() || it->is_null())
        return nullptr;
    return &*it;
}

JsonObjectWriter::JsonObjectWriter()
    : m_object(Json::object())
{
}

std::optional<std::string_view> firstCaseKey(const Json& object, std::initializer_list<std::string_view> caseKeys)
{
    for (std::string_view key : caseKeys)
        if (object.contains(key))
            return key;
    return std::nullopt;
}

std::string dumpJson(const Json& document, JsonLayout layout)
{
    return layout == JsonLayout::pretty ? document.dump(2) : document.dump();
}

} // namespace pal
