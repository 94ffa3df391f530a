#pragma once
// The sets of key sounds; the raw value also names the pack's resource folder under "KeySounds/".

#include "project/EnumRawValue.h"

namespace pal {

enum class KeySoundPack {
    none, // no key sounds
    brown,
    blue,
    black,
    red,
    topre,
    cream,
    blackClassic,
    blackPBT,
    blueClassic,
    bluePBT,
    brownClassic,
    brownPBT,
    redPBT,
    crystalPurple,
    oreo,
    nkCream,
    turquoise,
};

template <>
struct EnumRawValues<KeySoundPack> {
    static constexpr std::array<std::string_view, 18> values{
        "none",         "brown",    "blue",         "black",    "red",    "topre",
        "cream",        "blackClassic", "blackPBT", "blueClassic", "bluePBT", "brownClassic",
        "brownPBT",     "redPBT",   "crystalPurple", "oreo",    "nkCream", "turquoise",
    };
};

constexpr std::string_view displayName(KeySoundPack pack)
{
    constexpr std::array<std::string_view, 18> names{
        "None",      "Brown",     "Blue",          "Black",       "Red",      "Topre",
        "Cream",     "Black Classic", "Black PBT", "Blue Classic", "Blue PBT", "Brown Classic",
        "Brown PBT", "Red PBT",   "Crystal Purple", "Oreo",       "NK Cream", "Turquoise",
    };
    const auto index = static_cast<std::size_t>(pack);
    return index < names.size() ? names[index] : std::string_view{};
}

} // namespace pal
