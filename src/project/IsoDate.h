#pragma once
// Dates of the project files: ISO-8601 internet date-time in UTC with whole seconds.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace pal {

using Timestamp = std::chrono::system_clock::time_point;

// "2024-05-01T12:34:56Z"; sub-second precision is cut (floored).
std::string formatIsoDate(Timestamp when);

// Accepts "YYYY-MM-DDTHH:MM:SS" followed by "Z" or "+hh:mm"/"-hh:mm"; refuses fractions of a
// second, out-of-range fields, instants the time type cannot hold and anything else.
std::optional<Timestamp> parseIsoDate(std::string_view text);

} // namespace pal
