#pragma once
// Light header for record headers: names the JSON value type without pulling in the parser.
// Coding code includes "project/JsonCoding.h" in its .cpp files.

#include <nlohmann/json_fwd.hpp>

namespace pal {
using Json = nlohmann::json;
}
