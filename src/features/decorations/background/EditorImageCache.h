#pragma once
// Decoded pictures for the editor's small views: image-overlay files and background tiles. Work
// runs on the thread pool, never on the caller's thread; results are kept by key under a byte
// budget. A request for a key already being loaded shares that load, so a file shown in two
// places is decoded once. Every member may be called from any thread.

#include "features/decorations/background/BackgroundRenderer.h"
#include "platform/image/ImageCache.h"
#include "project/CanvasBackground.h"

#include <QFuture>
#include <QImage>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pal {

class EditorImageCache {
public:
    using Result = std::optional<QImage>;
    // The preview picture of a wallpaper identifier, when it has one.
    using WallpaperPreviewLookup = std::function<std::optional<std::filesystem::path>(const std::string& identifier)>;

    static constexpr qint64 defaultBudgetBytes = 128ll << 20;

    // Without a wallpaper lookup, wallpaper tiles have no picture.
    explicit EditorImageCache(qint64 budgetBytes = defaultBudgetBytes,
                              BackgroundRenderer& renderer = BackgroundRenderer::shared(),
                              WallpaperPreviewLookup wallpaperPreview = {});
    // Waits for the loads still running.
    ~EditorImageCache();
    EditorImageCache(const EditorImageCache&) = delete;
    EditorImageCache& operator=(const EditorImageCache&) = delete;

    // The cache the editor's views use, over the shared renderer and the desktop's wallpapers.
    static EditorImageCache& shared();

    // The file decoded at full size, upright. A finished future on a cache hit.
    QFuture<Result> image(const std::filesystem::path& file);

    // A tile of backgroundThumbnailSize: the picture file when one is given (covering the tile),
    // else the mesh, or the wallpaper's preview picture. Solid, gradient and file-less image
    // backgrounds have no tile picture: their callers draw them.
    QFuture<Result> backgroundThumbnail(const CanvasBackground& background,
                                        const std::optional<std::filesystem::path>& file = std::nullopt);

    // Any other small picture, made by `work` off the main thread and kept under `key`. Keys name
    // everything the picture depends on and start with what kind of picture it is, so that kinds
    // never collide ("cursor-style:…").
    QFuture<Result> rendered(const QString& key, std::function<Result()> work) { return load(key, std::move(work)); }

    // The keys the two loads are kept under; they also tell whether a view shows the same thing.
    static QString fileKey(const std::filesystem::path& file);
    static QString backgroundThumbnailKey(const CanvasBackground& background,
                                          const std::optional<std::filesystem::path>& file);

    // How many loads ran (decodes and renders, hits and shared loads not counted).
    int loadCount() const { return loads_.load(); }
    const ImageCache& cache() const { return cache_; }

private:
    QFuture<Result> load(const QString& key, std::function<Result()> work);
    Result renderThumbnail(const CanvasBackground& background, const std::optional<std::filesystem::path>& file);

    ImageCache cache_;
    BackgroundRenderer& renderer_;
    std::mutex mutex_;
    std::map<QString, QFuture<Result>> inFlight_;
    const WallpaperPreviewLookup wallpaperPreview_;
    std::atomic<int> loads_{0};
};

} // namespace pal
