#pragma once
// The keys that a key-sound pack may give sounds of their own; the raw value names the category's
// folder inside a pack ("KeySounds/<pack>/keys/<raw value>").

#include "project/EnumRawValue.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pal {

enum class KeySoundKeyCategory {
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
    space, enter, backspace, tab, esc, up, down, left, right,
    minus, equal, leftBracket, rightBracket, backslash, semicolon, quote, comma, period, slash, grave,
};

template <>
struct EnumRawValues<KeySoundKeyCategory> {
    static constexpr std::array<std::string_view, 56> values{
        "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W",
        "X", "Y", "Z",
        "Digit0", "Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8", "Digit9",
        "Space", "Enter", "Backspace", "Tab", "Esc", "Up", "Down", "Left", "Right",
        "Minus", "Equal", "LeftBracket", "RightBracket", "Backslash", "Semicolon", "Quote", "Comma", "Period", "Slash",
        "Grave",
    };
};

// Recorded key labels ("A", "7", "Return", "Delete", "↑", "[", …) to their category: exactly 56
// entries, matched exactly (a lower-case "a" or "Enter" has none). Built once, read-only after.
const std::unordered_map<std::string, KeySoundKeyCategory>& keySoundCategoriesByKeyLabel();

std::optional<KeySoundKeyCategory> keySoundCategory(std::string_view keyLabel);

} // namespace pal
