#include "platform/system/Paths.h"

#include "platform/system/TextBytes.h"

#include <system_error>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <limits>

namespace pal {

std::filesystem::path standardizedPath(const std::filesystem::path& path)
{
    std::error_code ec;
    std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, ec);
    if (ec)
        absolute = path;
    std::filesystem::path normal = absolute.lexically_normal();
    // "/a/b/" keeps an empty last component; drop it unless the path is the root itself.
    if (!normal.has_filename() && normal.has_parent_path() && normal != normal.root_path())
        normal = normal.parent_path();
    return normal;
}

std::string lowercaseExtension(const std::filesystem::path& path)
{
    std::string extension = path.extension().string();
    if (!extension.empty())
        extension.erase(0, 1);
    return asciiLowercase(std::move(extension));
}

bool isWritablePath(const std::filesystem::path& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

std::optional<std::int64_t> availableDiskSpace(const std::filesystem::path& path)
{
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0)
        return std::nullopt;
    const auto bytes = static_cast<unsigned __int128>(volume.f_bavail) * volume.f_frsize;
    constexpr auto largest = static_cast<unsigned __int128>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(bytes > largest ? largest : bytes);
}

bool isFillableVolume(const std::filesystem::path& path)
{
    struct statvfs volume {};
    if (::statvfs(path.c_str(), &volume) != 0)
        return true;
    return (volume.f_flag & ST_RDONLY) == 0 && volume.f_blocks > 0;
}

bool isPrivateFolder(const std::filesystem::path& folder)
{
    struct stat status {};
    return !folder.empty() && folder.is_absolute() && ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
           && status.st_uid == ::getuid() && (status.st_mode & 077) == 0;
}

std::filesystem::path privateSubfolder(const std::filesystem::path& parent, const std::string& name)
{
    if (parent.empty() || name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return {};
    const std::filesystem::path folder = parent / name;
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivateFolder(folder) ? folder : std::filesystem::path();
}

std::filesystem::path privateRuntimeFolder()
{
    // The session's runtime folder, as the desktop made it for this user.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::filesystem::path folder(runtime);
        if (isPrivateFolder(folder))
            return folder;
    }
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (error)
        return {};
    return privateSubfolder(temporary, "pallastrome-" + std::to_string(::getuid()));
}

} // namespace pal
