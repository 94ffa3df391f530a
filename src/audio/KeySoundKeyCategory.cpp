#include "audio/KeySoundKeyCategory.h"

#include <utility>

namespace pal {

namespace {

std::unordered_map<std::string, KeySoundKeyCategory> buildLabelMap()
{
    using C = KeySoundKeyCategory;
    std::unordered_map<std::string, KeySoundKeyCategory> map{
        {"Space", C::space},
        {"Return", C::enter},
        {"Delete", C::backspace},
        {"Tab", C::tab},
        {"Esc", C::esc},
        {"\u2191", C::up},
        {"\u2193", C::down},
        {"\u2190", C::left},
        {"\u2192", C::right},
        {"-", C::minus},
        {"=", C::equal},
        {"[", C::leftBracket},
        {"]", C::rightBracket},
        {"\\", C::backslash},
        {";", C::semicolon},
        {"'", C::quote},
        {",", C::comma},
        {".", C::period},
        {"/", C::slash},
        {"`", C::grave},
    };
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        map.emplace(std::string(1, letter), *enumFromRawValue<KeySoundKeyCategory>(std::string_view(&letter, 1)));
    for (int digit = 0; digit <= 9; ++digit)
        map.emplace(std::to_string(digit), KeySoundKeyCategory(int(KeySoundKeyCategory::digit0) + digit));
    return map;
}

} // namespace

const std::unordered_map<std::string, KeySoundKeyCategory>& keySoundCategoriesByKeyLabel()
{
    static const auto map = buildLabelMap();
    return map;
}

std::optional<KeySoundKeyCategory> keySoundCategory(std::string_view keyLabel)
{
    const auto& map = keySoundCategoriesByKeyLabel();
    const auto found = map.find(std::string(keyLabel));
    if (found == map.end())
        return std::nullopt;
    return found->second;
}

} // namespace pal
