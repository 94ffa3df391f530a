#pragma once
// Where new recordings go by default, and whether a chosen folder can take them.

#include <filesystem>

namespace pal {

// "Pallastrome" inside the user's videos folder, or inside the home folder when the desktop
// names no videos folder. Creates nothing.
std::filesystem::path defaultRecordingsDirectory();

// An existing folder must be a writable directory. A missing one is usable when its nearest
// existing ancestor (the root never counts) is a writable directory, so it can be created there.
bool isUsableDirectory(const std::filesystem::path& folder);

} // namespace pal
