#include "project/PackagePath.h"

#include <system_error>

namespace pal {

std::string describe(PackagePathError error)
{
    switch (error) {
    case PackagePathError::empty: return "The project names a file without a name.";
    case PackagePathError::invalidName: return "The project names a file with an invalid name.";
    case PackagePathError::absolute: return "The project names a file outside its package.";
    case PackagePathError::parentStep: return "The project names a file outside its package.";
    case PackagePathError::leavesPackage: return "The project names a file that links outside its package.";
    case PackagePathError::packageMissing: return "The project package can't be found.";
    }
    return "The project names an invalid file.";
}

std::expected<std::filesystem::path, PackagePathError> resolvePackagePath(const std::filesystem::path& package,
                                                                          std::string_view name)
{
    namespace fs = std::filesystem;
    if (name.empty())
        return std::unexpected(PackagePathError::empty);
    if (name.find('\0') != std::string_view::npos)
        return std::unexpected(PackagePathError::invalidName);
    if (name.front() == '/' || name.front() == '\\' || name.front() == '~')
        return std::unexpected(PackagePathError::absolute);

    const fs::path relative{std::string(name)};
    if (relative.is_absolute() || relative.has_root_name())
        return std::unexpected(PackagePathError::absolute);
    for (const auto& part : relative)
        if (part == "..")
            return std::unexpected(PackagePathError::parentStep);

    std::error_code ec;
    const fs::path root = fs::canonical(package, ec);
    if (ec)
        return std::unexpected(PackagePathError::packageMissing);

    // Follows every symbolic link that exists along the way; the part that doesn't exist yet
    // is appended as written (it holds no "..", so it can't climb out).
    const fs::path resolved = fs::weakly_canonical(root / relative, ec);
    if (ec)
        return std::unexpected(PackagePathError::leavesPackage);

    auto rootIt = root.begin();
    auto pathIt = resolved.begin();
    for (; rootIt != root.end(); ++rootIt, ++pathIt)
        if (pathIt == resolved.end() || *pathIt != *rootIt)
            return std::unexpected(PackagePathError::leavesPackage);
    if (pathIt == resolved.end())
        return std::unexpected(PackagePathError::leavesPackage); // the package folder itself is no file
    return resolved;
}

} // namespace pal
