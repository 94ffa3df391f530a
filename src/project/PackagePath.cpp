#include "project/PackagePath.h"

#include "platform/system/RegularFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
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

namespace {

namespace fs = std::filesystem;

// Every symbolic link on the way is followed, also one whose target doesn't exist (yet): a later
// write would create that target. Components that don't exist are taken as written.
std::expected<fs::path, PackagePathError> resolveFollowingLinks(const fs::path& root, const fs::path& relative)
{
    constexpr int maximumLinks = 40; // as the kernel allows
    std::deque<fs::path> pending(relative.begin(), relative.end());
    fs::path current = root;
    int links = 0;
    while (!pending.empty()) {
        const fs::path part = std::move(pending.front());
        pending.pop_front();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            current = current.parent_path(); // current never holds a link, so this is its real parent
            continue;
        }
        fs::path next = current / part;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            current = std::move(next);
            continue;
        }
        if (++links > maximumLinks)
            return std::unexpected(PackagePathError::leavesPackage);
        std::string target(std::size_t(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (length < 0 || std::size_t(length) >= target.size())
            return std::unexpected(PackagePathError::leavesPackage);
        target.resize(std::size_t(length));
        const fs::path link(target);
        if (link.is_absolute())
            current = "/";
        const fs::path steps = link.relative_path();
        pending.insert(pending.begin(), steps.begin(), steps.end());
    }
    return current;
}

bool isInside(const fs::path& path, const fs::path& folder)
{
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p)
        if (p == path.end() || *p != *f)
            return false;
    return p != path.end(); // the folder itself is not inside
}

} // namespace

std::expected<std::filesystem::path, PackagePathError> resolvePackagePath(const std::filesystem::path& package,
                                                                          std::string_view name)
{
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

    auto resolved = resolveFollowingLinks(root, relative);
    if (!resolved)
        return std::unexpected(resolved.error());
    if (!isInside(*resolved, root))
        return std::unexpected(PackagePathError::leavesPackage);
    return *resolved;
}

std::optional<std::filesystem::path> resolvePackageFile(const std::filesystem::path& package, std::string_view name)
{
    auto resolved = resolvePackagePath(package, name);
    std::error_code error;
    if (!resolved || !std::filesystem::is_regular_file(*resolved, error))
        return std::nullopt;
    return std::move(*resolved);
}

std::expected<std::string, std::string> readPackageFile(const std::filesystem::path& package, std::string_view name,
                                                        std::uint64_t limitBytes)
{
    const auto path = resolvePackagePath(package, name);
    if (!path)
        return std::unexpected(describe(path.error()));
    // Every link on the way is resolved already: a link found now was put there since.
    auto bytes = readRegularFile(*path, limitBytes, FinalLink::refuse);
    if (!bytes)
        return std::unexpected(bytes.error().description());
    return std::move(*bytes);
}

} // namespace pal
