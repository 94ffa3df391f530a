#include "features/decorations/background/EditorImageCache.h"

#include "features/decorations/background/MeshBackground.h"
#include "features/decorations/wallpaper/SystemWallpaperLibrary.h"
#include "platform/image/ImageDecoder.h"
#include "project/JsonCoding.h"

#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <vector>

namespace pal {
namespace {

// Names the file's version too, so that a file replaced under the same name is loaded again.
QString versioned(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string()) + QLatin1Char('|') + fileVersionKey(file).value_or(QString());
}

QString pathText(const std::filesystem::path& file)
{
    return QString::fromStdString(file.string());
}

} // namespace

EditorImageCache::EditorImageCache(qint64 budgetBytes, BackgroundRenderer& renderer,
                                   WallpaperPreviewLookup wallpaperPreview)
    : cache_(budgetBytes)
    , renderer_(renderer)
    , wallpaperPreview_(std::move(wallpaperPreview))
{
}

EditorImageCache::~EditorImageCache()
{
    std::vector<QFuture<Result>> running;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [key, future] : inFlight_)
            running.push_back(future);
    }
    for (QFuture<Result>& future : running)
        future.waitForFinished();
}

EditorImageCache& EditorImageCache::shared()
{
    static EditorImageCache cache(defaultBudgetBytes, BackgroundRenderer::shared(), [](const std::string& identifier) {
        return SystemWallpaperLibrary::shared().thumbnailURL(identifier);
    });
    return cache;
}

QString EditorImageCache::fileKey(const std::filesystem::path& file)
{
    return QStringLiteral("file:") + versioned(file);
}

QString EditorImageCache::backgroundThumbnailKey(const CanvasBackground& background,
                                                 const std::optional<std::filesystem::path>& file)
{
    if (file)
        return QStringLiteral("background-file:") + versioned(*file);
    try {
        const std::string json = writeJson(background).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return QStringLiteral("background:") + QString::fromLatin1(QByteArray::fromStdString(json).toBase64());
    } catch (const std::exception&) {
        // Only numbers JSON can't hold (NaN, infinities) get here; of those backgrounds only a
        // mesh has a tile picture, and its cache key names it completely.
        if (const auto* mesh = std::get_if<CanvasBackground::Mesh>(&background.value))
            return QStringLiteral("background:") + meshCacheKey(mesh->mesh, backgroundThumbnailSize);
        return QStringLiteral("background:case%1").arg(background.value.index());
    }
}

QFuture<EditorImageCache::Result> EditorImageCache::load(const QString& key, std::function<Result()> work)
{
    const std::lock_guard lock(mutex_);
    if (auto cached = cache_.find(key))
        return QtFuture::makeReadyFuture(Result(std::move(*cached)));
    if (const auto running = inFlight_.find(key); running != inFlight_.end())
        return running->second;
    QFuture<Result> future = QtConcurrent::run([this, key, work = std::move(work)]() -> Result {
        ++loads_;
        Result result;
        try {
            result = work();
        } catch (const std::exception&) {
            result.reset();
        }
        const std::lock_guard lock(mutex_);
        if (result)
            cache_.insert(key, *result);
        inFlight_.erase(key);
        return result;
    });
    inFlight_.emplace(key, future);
    return future;
}

QFuture<EditorImageCache::Result> EditorImageCache::image(const std::filesystem::path& file)
{
    return load(fileKey(file), [file]() -> Result {
        auto decoded = decodeImage(pathText(file));
        if (!decoded)
            return std::nullopt;
        return std::move(*decoded);
    });
}

QFuture<EditorImageCache::Result> EditorImageCache::backgroundThumbnail(const CanvasBackground& background,
                                                                        const std::optional<std::filesystem::path>& file)
{
    // Backgrounds without a tile picture never reach the pool or the cache.
    const bool drawnByCaller = !file && !std::holds_alternative<CanvasBackground::Mesh>(background.value)
                               && !std::holds_alternative<CanvasBackground::Wallpaper>(background.value);
    if (drawnByCaller)
        return QtFuture::makeReadyFuture(Result());
    return load(backgroundThumbnailKey(background, file),
                [this, background, file] { return renderThumbnail(background, file); });
}

EditorImageCache::Result EditorImageCache::renderThumbnail(const CanvasBackground& background,
                                                           const std::optional<std::filesystem::path>& file)
{
    if (file)
        return renderer_.backgroundFileImage(*file, "image", 0, true, 0.0, backgroundThumbnailSize);
    if (const auto* mesh = std::get_if<CanvasBackground::Mesh>(&background.value))
        return renderer_.meshBackgroundImage(mesh->mesh, backgroundThumbnailSize);
    if (const auto* wallpaper = std::get_if<CanvasBackground::Wallpaper>(&background.value)) {
        const auto preview = wallpaperPreview_ ? wallpaperPreview_(wallpaper->identifier) : std::nullopt;
        if (!preview)
            return std::nullopt;
        return renderer_.backgroundFileImage(*preview, "wallpaper-thumbnail", 320, false, 0.0,
                                             backgroundThumbnailSize);
    }
    return std::nullopt;
}

} // namespace pal
