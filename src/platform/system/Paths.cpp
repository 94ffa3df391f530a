#include "platform/system/Paths.h"

#include <system_error>

#include <unistd.h>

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

bool isWritablePath(const std::filesystem::path& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

} // namespace pal
