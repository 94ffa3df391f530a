#include "recording/RecordingsFolder.h"

#include "platform/system/Paths.h"
#include "platform/system/XdgFolders.h"

#include <system_error>

namespace pal {

std::filesystem::path defaultRecordingsDirectory()
{
    return videosFolder().value_or(homeFolder()) / "Pallastrome";
}

bool isUsableDirectory(const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = standardizedPath(folder);
    // symlink_status: a dangling link is something that exists, yet no folder can be made there.
    if (fs::exists(fs::symlink_status(path, ec)))
        return fs::is_directory(path, ec) && isWritablePath(path);

    for (fs::path ancestor = path.parent_path(); ancestor != ancestor.root_path() && !ancestor.empty();
         ancestor = ancestor.parent_path()) {
        if (fs::exists(fs::symlink_status(ancestor, ec)))
            return fs::is_directory(ancestor, ec) && isWritablePath(ancestor);
    }
    return false;
}

} // namespace pal
