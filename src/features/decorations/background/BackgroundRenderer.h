#pragma once
// Finished canvas backgrounds that need real image work, at exactly the canvas size: mesh
// backgrounds and picture files (wallpapers and pictures imported into a project). Solid and
// gradient backgrounds are drawn by their callers.
//
// Results are kept in a byte-budgeted cache by everything that changes their pixels, so an
// export renders its background once and every later frame is a lookup. Full-size decodes of
// picture files have a second cache of their own, shared by every size and blur. A picture
// file that changes on disk is decoded again (its size and modification time are in the keys).
// Every member may be called from any thread at the same time; every failure gives nothing.

#include "platform/image/ImageCache.h"
#include "project/CanvasBackground.h"

#include <QImage>
#include <QSize>

#include <atomic>
#include <filesystem>
#include <optional>
#include <string_view>

namespace pal {

// The size background tiles are rendered at.
inline constexpr QSize backgroundThumbnailSize{96, 54};

class BackgroundRenderer {
public:
    struct Budgets {
        qint64 renderedBytes = 0;
        qint64 decodedBytes = 0;
    };
    // About eight 4K canvases, and three very large wallpapers decoded at full size.
    static constexpr Budgets defaultBudgets{256ll << 20, 512ll << 20};

    explicit BackgroundRenderer(Budgets budgets = defaultBudgets);
    BackgroundRenderer(const BackgroundRenderer&) = delete;
    BackgroundRenderer& operator=(const BackgroundRenderer&) = delete;

    // The one renderer the application draws with.
    static BackgroundRenderer& shared();

    // The mesh at the size; nothing for an empty size.
    std::optional<QImage> meshBackgroundImage(const ProceduralBackground& mesh, QSize size);

    // The picture file scaled to cover the size (centred, the overflow cropped), blurred by
    // blur × 40 × height / 1080 pixels of σ (blur clamped to 0...1). cacheKind separates uses of
    // one file ("wallpaper", "image", "wallpaper-thumbnail"). Without fullResolution the file is
    // decoded at no more than maxPixelSize on its longer side, falling back to the full decode.
    // Nothing for an empty size or a file that can't be decoded.
    std::optional<QImage> backgroundFileImage(const std::filesystem::path& file, std::string_view cacheKind,
                                              int maxPixelSize, bool fullResolution, double blur, QSize size);

    // How many pictures were made (meshes rendered, files composed) and files decoded so far.
    int renderCount() const { return renders_.load(); }
    int decodeCount() const { return decodes_.load(); }
    const ImageCache& renderedCache() const { return rendered_; }
    const ImageCache& decodedCache() const { return decoded_; }

private:
    std::optional<QImage> fullResolutionImage(const QString& path, const QString& stamp);

    ImageCache rendered_;
    ImageCache decoded_;
    std::atomic<int> renders_{0};
    std::atomic<int> decodes_{0};
};

// The shared renderer's operations, as the compositor and the preview call them.
std::optional<QImage> meshBackgroundImage(const ProceduralBackground& mesh, QSize size);
std::optional<QImage> backgroundFileImage(const std::filesystem::path& file, std::string_view cacheKind,
                                          int maxPixelSize, bool fullResolution, double blur, QSize size);

} // namespace pal
