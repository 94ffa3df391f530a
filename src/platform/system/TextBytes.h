#pragma once
// Small checks and codes of text bytes: UTF-8 before text reaches a format that must hold Unicode
// (JSON files, settings), and hexadecimal digits.

#include <string>
#include <string_view>

namespace pal {

// Well-formed UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// The text with A...Z turned into a...z; every other byte as it was.
std::string asciiLowercase(std::string text);

// 0...15 for '0'...'9', 'a'...'f' and 'A'...'F'; -1 for anything else.
int hexDigitValue(char c);

} // namespace pal
