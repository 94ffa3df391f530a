#pragma once
// The key-click sounds of a pack among the program's resources:
//   KeySounds/<pack>/                     general sounds, one variation per file, for any key
//   KeySounds/<pack>/keys/<category>/     sounds of one key category (Space, Enter, A, Digit7…)
// Listings read the folder on every call; callers cache what they make of them.

#include "audio/KeySoundKeyCategory.h"
#include "project/KeySoundPack.h"

#include <array>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace pal {

class KeySoundPlayer {
public:
    static constexpr std::string_view packsFolderName = "KeySounds";
    static constexpr std::string_view categoriesFolderName = "keys";
    // Compared lower-cased.
    static constexpr std::array<std::string_view, 3> supportedFileExtensions{"wav", "mp3", "m4a"};

    // The sound files of the pack's general folder, in file-browser order (case-insensitive, digit
    // runs by value: k2.wav before k10.wav). Hidden files, folders and other extensions are left
    // out. A pack folder that is missing or holds no sound logs so on every call; none lists nothing.
    static std::vector<std::filesystem::path> packFileURLs(KeySoundPack pack);
    static std::vector<std::filesystem::path> packFileURLs(KeySoundPack pack, std::span<const std::filesystem::path> roots);

    // The same for one key category's folder; a missing category is normal and logs nothing.
    static std::vector<std::filesystem::path> categoryFileURLs(KeySoundPack pack, KeySoundKeyCategory category);
    static std::vector<std::filesystem::path> categoryFileURLs(KeySoundPack pack, KeySoundKeyCategory category,
                                                               std::span<const std::filesystem::path> roots);
};

// File-browser order of two names: case-insensitive, runs of digits compared by value; names that
// compare equal that way fall back to their bytes, so the order never depends on the folder's.
bool fileNameLess(std::string_view a, std::string_view b);

} // namespace pal
