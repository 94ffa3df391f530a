#pragma once
// The click sounds that recorded left clicks can make audible.

#include "project/CursorSettings.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

namespace pal {

class ClickSoundPlayer {
public:
    static constexpr std::string_view soundsFolderName = "Sounds";

    // "click-classic.wav", "click-soft.wav"; empty for none.
    static std::string_view soundFileName(ClickSoundOption option);

    // The option's sound file among the program's resources: "Sounds/<file>", else "<file>" at the top.
    // None gives nothing quietly; a missing file gives nothing and logs the missing asset.
    static std::optional<std::filesystem::path> soundURL(ClickSoundOption option);
    static std::optional<std::filesystem::path> soundURL(ClickSoundOption option,
                                                         std::span<const std::filesystem::path> roots);
};

} // namespace pal
