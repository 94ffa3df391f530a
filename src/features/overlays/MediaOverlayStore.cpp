#include "features/overlays/MediaOverlayStore.h"

#include "project/FileCopy.h"

namespace pal {

std::string MediaOverlayStore::StoreError::description() const
{
    return underlying.empty() ? "The file couldn't be copied into the project."
                              : "The file couldn't be copied into the project: " + underlying;
}

std::expected<std::string, MediaOverlayStore::StoreError> MediaOverlayStore::importMedia(const std::filesystem::path& source,
                                                                                         const std::filesystem::path& package)
{
    auto copied = copyIntoPackageFolder(source, package, mediaFolderName);
    if (!copied)
        return std::unexpected(StoreError{StoreError::Kind::copyFailed, std::move(copied.error())});
    return std::move(*copied);
}

std::filesystem::path MediaOverlayStore::uniqueFileURL(std::string_view fileName, const std::filesystem::path& folder)
{
    return firstFreePath(fileName, folder);
}

} // namespace pal
