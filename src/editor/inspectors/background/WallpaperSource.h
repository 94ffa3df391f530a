#pragma once
// Where the wallpaper browser gets its wallpapers: the list, the local file of an identifier and
// the download of a catalog picture. The desktop's library in the program; tests hand in their own
// catalog. loadWallpapers and download block and run off the main thread.

#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"

#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace pal {

class WallpaperSource {
public:
    virtual ~WallpaperSource() = default;
    virtual std::vector<SystemWallpaper> loadWallpapers() const = 0;
    virtual std::optional<std::filesystem::path> fileURL(std::string_view identifier) const = 0;
    virtual std::expected<std::filesystem::path, WallpaperDownloadFailure> download(const SystemWallpaper& wallpaper) const = 0;

    // A wallpaper whose picture must be fetched before it can be the background.
    bool needsDownload(const SystemWallpaper& wallpaper) const
    {
        return wallpaper.download.has_value() && !fileURL(wallpaper.id).has_value();
    }

    // The desktop's wallpaper folders and catalog, fetched over the network.
    static std::shared_ptr<const WallpaperSource> desktop();
};

} // namespace pal
