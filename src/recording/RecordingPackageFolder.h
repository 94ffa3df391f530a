#pragma once

#include <cstdint>
#include <filesystem>

namespace pal {

// Below this much room a failed write counts as a full disk.
inline constexpr std::int64_t diskFullBytes = 1 << 20;

// Deletes a package folder a recording made; anything else at that path (a link, a file, a
// folder that is no package) is left alone, so a wrong path can never take a user's folder with it.
void deletePackageFolder(const std::filesystem::path& package);

// Whether the volume holding the path has (almost) no room left: a write that failed there failed
// for that reason, and the user is told so rather than given a general failure. A read-only or
// virtual volume (a folder under /sys, a mounted disc image) is never full.
bool isDiskFull(const std::filesystem::path& path);

} // namespace pal
