#include "features/decorations/background/BackgroundRenderer.h"

#include "features/decorations/background/MeshBackground.h"
#include "platform/image/ImageDecoder.h"
#include "project/CanvasSettings.h"
#include "imageops/Compose.h"
#include "imageops/GaussianBlur.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace pal {
namespace {

constexpr double blurThreshold = 0.001;

// The shortest text that reads back as the same number.
QString shortest(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return QString::fromLatin1(text, int(end - text));
}

} // namespace

BackgroundRenderer::BackgroundRenderer(Budgets budgets)
    : rendered_(budgets.renderedBytes)
    , decoded_(budgets.decodedBytes)
{
}

BackgroundRenderer& BackgroundRenderer::shared()
{
    static BackgroundRenderer renderer;
    return renderer;
}

std::optional<QImage> BackgroundRenderer::meshBackgroundImage(const ProceduralBackground& mesh, QSize size)
{
    if (size.isEmpty())
        return std::nullopt;
    const QString key = meshCacheKey(mesh, size);
    if (auto cached = rendered_.find(key))
        return cached;
    QImage image = renderMeshBackground(mesh, size);
    if (image.isNull())
        return std::nullopt;
    ++renders_;
    rendered_.insert(key, image);
    return image;
}

std::optional<QImage> BackgroundRenderer::fullResolutionImage(const QString& path, const QString& stamp)
{
    const QString key = path + QLatin1Char(':') + stamp;
    if (auto cached = decoded_.find(key))
        return cached;
    ++decodes_;
    auto image = decodeImage(path);
    if (!image)
        return std::nullopt;
    decoded_.insert(key, *image);
    return *image;
}

std::optional<QImage> BackgroundRenderer::backgroundFileImage(const std::filesystem::path& file,
                                                              std::string_view cacheKind, int maxPixelSize,
                                                              bool fullResolution, double blur, QSize size)
{
    if (size.isEmpty())
        return std::nullopt;
    blur = std::isnan(blur) ? 0.0 : std::clamp(blur, 0.0, 1.0);
    const auto stamp = fileVersionKey(file);
    if (!stamp)
        return std::nullopt;
    const QString path = QString::fromStdString(file.string());
    const QString key = QString::fromUtf8(cacheKind.data(), qsizetype(cacheKind.size())) + QLatin1Char(':') + path
                        + QLatin1Char(':') + *stamp + QStringLiteral(":blur=") + shortest(blur)
                        + QStringLiteral("@%1x%2").arg(size.width()).arg(size.height());
    if (auto cached = rendered_.find(key))
        return cached;

    std::optional<QImage> picture;
    if (!fullResolution) {
        ++decodes_;
        if (auto thumbnail = decodeImage(path, DecodeOptions{std::max(0, maxPixelSize)}))
            picture = std::move(*thumbnail);
    }
    if (!picture)
        picture = fullResolutionImage(path, *stamp);
    if (!picture)
        return std::nullopt;

    QImage image = imageops::aspectFill(*picture, size);
    if (blur > blurThreshold) {
        const double sigma = blur * blurSigmaPerUnit * (size.height() / referenceCanvasHeight);
        image = imageops::gaussianBlur(image, sigma, imageops::EdgeMode::clamp);
    }
    if (image.isNull())
        return std::nullopt;
    ++renders_;
    rendered_.insert(key, image);
    return image;
}

std::optional<QImage> meshBackgroundImage(const ProceduralBackground& mesh, QSize size)
{
    return BackgroundRenderer::shared().meshBackgroundImage(mesh, size);
}

std::optional<QImage> backgroundFileImage(const std::filesystem::path& file, std::string_view cacheKind,
                                          int maxPixelSize, bool fullResolution, double blur, QSize size)
{
    return BackgroundRenderer::shared().backgroundFileImage(file, cacheKind, maxPixelSize, fullResolution, blur,
                                                            size);
}

} // namespace pal
