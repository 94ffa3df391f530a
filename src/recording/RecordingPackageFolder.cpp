#include "recording/RecordingPackageFolder.h"

#include "platform/system/Paths.h"
#include "project/ProjectPackageService.h"

#include <system_error>

namespace pal {
namespace {

bool isPackageFolder(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::is_directory(status))
        return false;
    return ProjectPackageService::hasPackageExtension(path);
}

} // namespace

void deletePackageFolder(const std::filesystem::path& package)
{
    if (!isPackageFolder(package))
        return;
    std::error_code ignored;
    std::filesystem::remove_all(package, ignored);
}

bool isDiskFull(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path existing = path;
    while (!existing.empty() && !std::filesystem::exists(existing, error))
        existing = existing.parent_path();
    const auto volume = existing.empty() ? path : existing;
    // A read-only or virtual volume reports no room, yet a write failed there for another reason.
    if (!isFillableVolume(volume))
        return false;
    const auto free = availableDiskSpace(volume);
    return free && *free < diskFullBytes;
}

} // namespace pal
