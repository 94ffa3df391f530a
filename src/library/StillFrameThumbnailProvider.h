#pragma once
// Project pictures from the package's thumbnail file, else from the still frame of its screen
// recording, scaled to the size asked for. Made by a few workers of their own (so a library of
// 4K recordings never decodes dozens of frames at once), kept on disk under the user's cache
// folder by package, modification time, thumbnail time and size, and kept in memory within a
// byte budget. The disk cache stays within its own budget: the least recently used files go.

#include "library/ProjectThumbnailProvider.h"
#include "platform/image/ImageCache.h"

#include <QThreadPool>

#include <cstdint>
#include <filesystem>
#include <mutex>

namespace pal {

struct StillFrameThumbnailLimits {
    int workerCount = 2;
    qint64 memoryBytes = qint64(96) << 20;
    std::uint64_t diskBytes = std::uint64_t(256) << 20;
};

class StillFrameThumbnailProvider final : public ProjectThumbnailProvider {
public:
    using Limits = StillFrameThumbnailLimits;

    // "pallastrome/project-thumbnails" in the XDG cache folder.
    static std::filesystem::path standardCacheFolder();

    explicit StillFrameThumbnailProvider(std::filesystem::path cacheFolder = standardCacheFolder(), Limits limits = {});
    // Waits for the workers; requests not yet started are dropped.
    ~StillFrameThumbnailProvider() override;

    std::optional<QImage> cachedThumbnail(const ProjectThumbnailRequest& request) override;
    QFuture<std::optional<QImage>> thumbnail(const ProjectThumbnailRequest& request, std::stop_token stop) override;

    // The file a request's picture is kept in.
    std::filesystem::path cacheFile(const ProjectThumbnailRequest& request) const;
    // Removes the least recently used cache files until the folder is within its budget.
    void trimDiskCache() const;

private:
    std::optional<QImage> make(const ProjectThumbnailRequest& request, const std::stop_token& stop) const;

    std::filesystem::path m_cacheFolder;
    Limits m_limits;
    mutable ImageCache m_memory; // shared with the workers; it locks itself
    // One trim at a time: two that listed the folder together would each delete their share.
    mutable std::mutex m_trimLock;
    QThreadPool m_workers;
};

} // namespace pal
