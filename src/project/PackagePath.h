#pragma once
// Turns a package-relative name read from a project file into a path, keeping it inside the
// package. Every subsystem goes through this before it opens or writes such a name: a shared
// package must not be able to point the program at any other file.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pal {

enum class PackagePathError {
    empty,          // no name at all
    invalidName,    // NUL or other characters no file name may hold
    absolute,       // "/etc/passwd"
    parentStep,     // a ".." component
    leavesPackage,  // a symbolic link on the way points outside the package
    packageMissing, // the package folder itself can't be resolved
};

std::string describe(PackagePathError error);

// `name` uses "/" separators ("media/clip.png"). The result is the absolute path inside the
// package with every symbolic link resolved; the file need not exist yet. A link on the way that
// points outside the package is refused also when its target doesn't exist (yet).
std::expected<std::filesystem::path, PackagePathError> resolvePackagePath(const std::filesystem::path& package,
                                                                          std::string_view name);

// The package file `name` (resolved as above) when a regular file is there; nothing when the name
// leads out of the package or nothing, or something else, is there.
std::optional<std::filesystem::path> resolvePackageFile(const std::filesystem::path& package, std::string_view name);

// The bytes of the package file `name` (resolved as above): only a regular file inside the package,
// no more than `limitBytes`. A link that leaves the package, or one put in the file's place after it
// was resolved, is refused. The error is a sentence for the user.
std::expected<std::string, std::string> readPackageFile(const std::filesystem::path& package, std::string_view name,
                                                        std::uint64_t limitBytes);

} // namespace pal
