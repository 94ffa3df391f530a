#pragma once
// Fetches wallpaper archives over HTTPS with Qt's network stack, blocking the calling thread (a
// worker) on a local event loop. Only https is followed, also across redirects, with the server's
// certificate checked against the system's authorities; bodies above the size limit and fetches
// that take too long fail.

#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"

#include <chrono>

namespace pal {

class NetworkWallpaperFetcher final : public WallpaperFetcher {
public:
    // `extraAuthoritiesPem`: certificates (PEM) trusted besides the system's, for a private server.
    explicit NetworkWallpaperFetcher(std::chrono::milliseconds timeout = std::chrono::minutes(5),
                                     std::size_t maxBodyBytes = maxWallpaperArchiveBytes,
                                     QByteArray extraAuthoritiesPem = {});
    std::expected<WallpaperFetchResponse, QString> get(const std::string& url) override;

private:
    std::chrono::milliseconds m_timeout;
    std::size_t m_maxBodyBytes;
    QByteArray m_extraAuthoritiesPem;
};

} // namespace pal
