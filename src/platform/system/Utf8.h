#pragma once
// Checks text bytes before they reach a format that must hold Unicode (JSON files, settings).

#include <string_view>

namespace pal {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

} // namespace pal
