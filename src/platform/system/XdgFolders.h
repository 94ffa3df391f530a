#pragma once
// The user's standard folders, as the desktop names them (XDG user directories).

#include <filesystem>
#include <optional>

namespace pal {

// The user's videos folder, when the desktop names one.
std::optional<std::filesystem::path> videosFolder();

std::filesystem::path homeFolder();

} // namespace pal
