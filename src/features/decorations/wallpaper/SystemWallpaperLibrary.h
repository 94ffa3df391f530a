#pragma once
// The desktop's own wallpapers offered as canvas backgrounds.
//
// A project stores only a wallpaper's identifier: "<root id>/<path below the root>" for a picture
// in one of the wallpaper folders, or "apple-mobileasset/<asset id>" for a picture that a catalog
// offers for download. Everything here turns identifiers back into files, lists what is there,
// and downloads catalog pictures. Nothing is cached between calls except the catalog, which is
// read once per library; every operation may run on any thread.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pal {

// Where a catalog picture's archive is fetched from, with its SHA-1 when the catalog gives one.
struct WallpaperDownload {
    std::string url;
    std::optional<std::array<std::uint8_t, 20>> sha1;
    bool operator==(const WallpaperDownload&) const = default;
};

struct SystemWallpaper {
    std::string id;
    std::string name; // file name without its extension
    std::filesystem::path thumbnailURL;
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::optional<WallpaperDownload> download;
    bool operator==(const SystemWallpaper&) const = default;
};

// A folder of pictures under a stable id that identifiers start with.
struct WallpaperRoot {
    std::string id;
    std::filesystem::path folder;
};

// A catalog picture as the desktop describes it: a local preview and its full size.
struct WallpaperAssetDescriptor {
    std::string name;
    std::string assetID;
    std::filesystem::path thumbnail;
    int width = 6016;
    int height = 6016;
};

// What a desktop offers beyond plain folders: a featured list shown first, and a catalog of
// pictures that can be downloaded. The Linux desktops have neither, so the standard provider is
// empty; the interface keeps the download path whole for a desktop that has them.
class WallpaperCatalogProvider {
public:
    using FeaturedItem = std::variant<std::filesystem::path, WallpaperAssetDescriptor>;
    virtual ~WallpaperCatalogProvider() = default;
    virtual std::vector<FeaturedItem> featured() const = 0;
    virtual std::map<std::string, WallpaperDownload> catalog() const = 0;
    virtual std::optional<WallpaperAssetDescriptor> descriptor(std::string_view assetID) const = 0;
};

enum class WallpaperDownloadError {
    unavailable,
    invalidResponse,
    invalidArchive,
    unsupportedArchive,
    transportFailed, // the network's own message is in the failure's detail
    fileSystemFailed, // the file system's own message is in the failure's detail
};

struct WallpaperDownloadFailure {
    WallpaperDownloadError error;
    QString detail;
    bool operator==(const WallpaperDownloadFailure&) const = default;
};

// The sentence shown to the user.
QString describe(const WallpaperDownloadFailure& failure);

// An HTTP response: status 0 means the answer was not HTTP at all.
struct WallpaperFetchResponse {
    int statusCode = 0;
    QByteArray body;
};

// Fetches one URL. Called off the main thread; blocks until the body is in or the fetch failed.
class WallpaperFetcher {
public:
    virtual ~WallpaperFetcher() = default;
    virtual std::expected<WallpaperFetchResponse, QString> get(const std::string& url) = 0;
};

class SystemWallpaperLibrary {
public:
    static constexpr std::string_view mobileAssetPrefix = "apple-mobileasset/";

    SystemWallpaperLibrary(std::vector<WallpaperRoot> roots, std::shared_ptr<const WallpaperCatalogProvider> provider,
                           std::filesystem::path downloadFolder);

    // The library over the desktop's wallpaper folders, built once per process.
    static const SystemWallpaperLibrary& shared();

    // "backgrounds" and "wallpapers" in the user's data folder, then in every XDG data folder.
    static std::vector<WallpaperRoot> standardRoots();

    const std::vector<WallpaperRoot>& roots() const { return m_roots; }

    // Scans again on every call; never fails, problems only shorten the list. Blocks on disk.
    std::vector<SystemWallpaper> loadWallpapers() const;

    // The full picture of an identifier, only when that file exists now.
    std::optional<std::filesystem::path> fileURL(std::string_view identifier) const;
    // A picture to show as the identifier's preview.
    std::optional<std::filesystem::path> thumbnailURL(std::string_view identifier) const;
    // Where a downloaded catalog picture lives, whether it exists or not.
    std::filesystem::path cacheURL(std::string_view identifier) const;

    // Returns the local file when there is one; otherwise fetches, checks and stores the picture.
    // After a failure nothing is left at the destination that was not there before.
    std::expected<std::filesystem::path, WallpaperDownloadFailure> download(const SystemWallpaper& wallpaper,
                                                                           WallpaperFetcher& fetcher) const;

private:
    const std::map<std::string, WallpaperDownload>& catalog() const;
    std::optional<SystemWallpaper> localEntry(const std::filesystem::path& picture, const WallpaperRoot& root) const;
    std::optional<SystemWallpaper> assetEntry(const WallpaperAssetDescriptor& descriptor) const;

    std::vector<WallpaperRoot> m_roots;
    std::shared_ptr<const WallpaperCatalogProvider> m_provider;
    std::filesystem::path m_downloadFolder;
    mutable std::once_flag m_catalogOnce;
    mutable std::map<std::string, WallpaperDownload> m_catalog;
};

// A provider with no featured list and an empty catalog: what a Linux desktop offers.
class NoWallpaperCatalog final : public WallpaperCatalogProvider {
public:
    std::vector<FeaturedItem> featured() const override { return {}; }
    std::map<std::string, WallpaperDownload> catalog() const override { return {}; }
    std::optional<WallpaperAssetDescriptor> descriptor(std::string_view) const override { return std::nullopt; }
};

// The bytes of a digest as two lower-case hexadecimal digits each, in order.
std::vector<std::string> hexComponents(std::span<const std::uint8_t> digest);

// Archives larger than this, or pictures declaring a larger size, are refused as invalid.
inline constexpr std::size_t maxWallpaperArchiveBytes = 512u << 20;
inline constexpr std::size_t maxWallpaperPictureBytes = 256u << 20;

// The first picture under "AssetData/" of a ZIP archive, read through its local headers.
std::expected<QByteArray, WallpaperDownloadError> extractWallpaperImage(std::span<const std::uint8_t> archive);

// Raw deflate data inflated to exactly expectedSize bytes.
std::expected<QByteArray, WallpaperDownloadError> inflateRaw(std::span<const std::uint8_t> deflated,
                                                             std::size_t expectedSize);

} // namespace pal
