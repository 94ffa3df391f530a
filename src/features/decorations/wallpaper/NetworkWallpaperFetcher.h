#pragma once
// Fetches wallpaper archives over HTTP(S) with Qt's network stack, blocking the calling thread
// (a worker) on a local event loop. Only http and https are followed, also across redirects;
// bodies above the size limit and fetches that take too long fail.

#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"

#include <chrono>

namespace pal {

class NetworkWallpaperFetcher final : public WallpaperFetcher {
public:
    explicit NetworkWallpaperFetcher(std::chrono::milliseconds timeout = std::chrono::minutes(5),
                                     std::size_t maxBodyBytes = maxWallpaperArchiveBytes);
    std::expected<WallpaperFetchResponse, QString> get(const std::string& url) override;

private:
    std::chrono::milliseconds m_timeout;
    std::size_t m_maxBodyBytes;
};

} // namespace pal
