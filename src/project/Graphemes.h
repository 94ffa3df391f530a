#pragma once
// User-perceived characters of UTF-8 text.

#include <string>
#include <string_view>

namespace pal {

// The first grapheme cluster of the text, or "" for empty text.
std::string firstGrapheme(std::string_view utf8);

// True when the text is exactly one grapheme cluster ("é" written as e + accent counts as one).
bool isSingleGrapheme(std::string_view utf8);

} // namespace pal
