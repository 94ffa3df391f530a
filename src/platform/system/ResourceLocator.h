#pragma once
// Finds the program's own resource files (cursor glyphs, device frames, sounds, music…).
//
// Resources are looked up by a path relative to the resource root, for example
// "Cursors/Classic/arrow.svg". Several roots are searched in order, and the first one that holds
// the path wins:
//   1. every folder in PAL_RESOURCE_DIR (colon-separated), so tests can supply their own files;
//   2. the installed data folder, <prefix>/share/pallastrome/resources, next to the executable;
//   3. the build tree's resources folder, where generator programs write what they make;
//   4. the source tree's resources folder, for hand-written files while developing.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pal {

class ResourceLocator {
public:
    // The roots in search order; only folders that exist are listed.
    static std::vector<std::filesystem::path> roots();

    // The first existing file or folder at relativePath under a root. A path that is absolute or
    // climbs out with ".." finds nothing.
    static std::optional<std::filesystem::path> find(std::string_view relativePath);
    // The same search over the given roots, in their order; callers that take their roots as an
    // argument (so a test can hand them a folder of its own) look up through this one.
    static std::optional<std::filesystem::path> find(std::string_view relativePath,
                                                     std::span<const std::filesystem::path> roots);
};

} // namespace pal
