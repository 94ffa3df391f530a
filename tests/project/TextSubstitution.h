#pragma once
// Builds variants of a JSON fixture by replacing pieces of its text.

#include <string>
#include <string_view>

namespace pal {

// Every occurrence of `from` replaced by `to`.
inline std::string substituted(std::string text, std::string_view from, std::string_view to)
{
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

} // namespace pal
