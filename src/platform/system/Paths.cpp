#include "platform/system/Paths.h"

#include "platform/system/TextBytes.h"

#include <system_error>

#include <sys/statvfs.h>
#include <unistd.h>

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

} // namespace pal
