#include "editor/inspectors/background/WallpaperSource.h"

#include "features/decorations/wallpaper/NetworkWallpaperFetcher.h"

namespace pal {

namespace {

class DesktopWallpapers final : public WallpaperSource {
public:
    std::vector<SystemWallpaper> loadWallpapers() const override { return library().loadWallpapers(); }
    std::optional<std::filesystem::path> fileURL(std::string_view identifier) const override
    {
        return library().fileURL(identifier);
    }
    std::expected<std::filesystem::path, WallpaperDownloadFailure> download(const SystemWallpaper& wallpaper) const override
    {
        NetworkWallpaperFetcher fetcher;
        return library().download(wallpaper, fetcher);
    }

private:
    static const SystemWallpaperLibrary& library() { return SystemWallpaperLibrary::shared(); }
};

} // namespace

std::shared_ptr<const WallpaperSource> WallpaperSource::desktop()
{
    static const auto source = std::make_shared<const DesktopWallpapers>();
    return source;
}

} // namespace pal
