#include "features/decorations/deviceframe/DeviceFrameAssets.h"

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "platform/image/ImageDecoder.h"
#include "platform/log/AppLog.h"
#include "project/PackagePath.h"
#include "imageops/ColorOps.h"
#include "imageops/Compose.h"
#include "imageops/Morphology.h"

#include <algorithm>

namespace pal {
namespace {

constexpr double overscanPixels = 6.0;

int normalizedTurns(int quarterTurns)
{
    return ((quarterTurns % 4) + 4) % 4;
}

const DeviceFrameAsset* assetFor(const DeviceFrameColorOption& color, DeviceOrientationMode orientation)
{
    const auto found = color.assets.find(orientation);
    return found == color.assets.end() ? nullptr : &found->second;
}

QImage finishedMask(QImage decoded)
{
    const QImage coverage = imageops::maskToAlpha(std::move(decoded));
    return imageops::morphologyMaximum(coverage, DeviceFrameImages::maskGrowthPixels, coverage.rect());
}

} // namespace

std::string_view rawValue(DeviceFrameImageKind kind)
{
    return kind == DeviceFrameImageKind::frame ? "frame" : "mask";
}

ResolvedAsset resolvedAsset(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                            DeviceOrientationMode orientation)
{
    using enum DeviceOrientationMode;
    const DeviceFrameColorOption& color = definition.colorOption(colorID);
    if (const auto* own = assetFor(color, orientation))
        return {*own, 0};
    if (orientation == landscapeRight)
        if (const auto* left = assetFor(color, landscapeLeft))
            return {*left, 2};
    if (orientation != portrait)
        if (const auto* upright = assetFor(color, portrait))
            return {*upright, orientation == landscapeLeft ? 1 : -1};
    // Without a fitting picture: the colour's first one, in orientation order.
    if (!color.assets.empty())
        return {color.assets.begin()->second, 0};
    for (const auto& other : definition.colors)
        if (!other.assets.empty())
            return {other.assets.begin()->second, 0};
    return {DeviceFrameCatalog::fallbackAsset(), 0};
}

NormalizedRect rotatedRect(const NormalizedRect& r, int quarterTurns)
{
    switch (normalizedTurns(quarterTurns)) {
    case 1: return {r.y, 1 - r.x - r.width, r.height, r.width};
    case 2: return {1 - r.x - r.width, 1 - r.y - r.height, r.width, r.height};
    case 3: return {1 - r.y - r.height, r.x, r.height, r.width};
    default: return r;
    }
}

PixelSize turnedFrameSize(const ResolvedAsset& resolved)
{
    const PixelSize size = resolved.asset.frameSize;
    return normalizedTurns(resolved.quarterTurns) % 2 == 1 ? PixelSize{size.height, size.width} : size;
}

NormalizedRect screenRect(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                          DeviceOrientationMode orientation)
{
    const ResolvedAsset resolved = resolvedAsset(definition, colorID, orientation);
    const NormalizedRect r = rotatedRect(resolved.asset.screenRect, resolved.quarterTurns);
    const PixelSize size = turnedFrameSize(resolved);
    const double dx = overscanPixels / size.width;
    const double dy = overscanPixels / size.height;
    const double left = std::max(r.x - dx, 0.0);
    const double right = std::min(r.x + r.width + dx, 1.0);
    const double top = std::max(r.y - dy, 0.0);
    const double bottom = std::min(r.y + r.height + dy, 1.0);
    return {left, top, right - left, bottom - top};
}

DeviceFrameImages::DeviceFrameImages(std::filesystem::path folder, qint64 budgetBytes)
    : m_folder(std::move(folder)), m_cache(budgetBytes)
{
}

DeviceFrameImages& DeviceFrameImages::shared()
{
    static DeviceFrameImages images(DeviceFrameCatalog::sharedFolder());
    return images;
}

QString DeviceFrameImages::cacheKey(const ResolvedAsset& resolved, DeviceFrameImageKind kind)
{
    return QString::fromStdString(resolved.asset.relativeDirectory) + QLatin1Char('/')
         + QString::fromUtf8(rawValue(kind).data(), qsizetype(rawValue(kind).size())) + QStringLiteral(".png#")
         + QString::number(resolved.quarterTurns);
}

std::optional<std::filesystem::path> DeviceFrameImages::file(const ResolvedAsset& resolved, DeviceFrameImageKind kind) const
{
    if (m_folder.empty())
        return std::nullopt;
    // The index is ours, but its names still may not reach outside the folder.
    const std::string name = (resolved.asset.relativeDirectory.empty() ? "" : resolved.asset.relativeDirectory + "/")
                           + std::string(rawValue(kind)) + ".png";
    const auto path = resolvePackagePath(m_folder, name);
    return path ? std::optional(*path) : std::nullopt;
}

std::optional<QImage> DeviceFrameImages::image(DeviceFrameImageKind kind, const DeviceFrameDefinition& definition,
                                               const std::optional<std::string>& colorID, DeviceOrientationMode orientation)
{
    const ResolvedAsset resolved = resolvedAsset(definition, colorID, orientation);
    const QString key = cacheKey(resolved, kind);
    if (auto cached = m_cache.find(key))
        return cached;

    std::optional<QImage> decoded;
    if (const auto path = file(resolved, kind))
        if (auto picture = decodeImage(QString::fromStdString(path->string())))
            decoded = std::move(*picture);
    if (!decoded) {
        AppLog::error(LogCategory::editor, "Missing device frame asset: %{public}s", {key});
        return std::nullopt;
    }
    QImage finished = kind == DeviceFrameImageKind::mask ? finishedMask(std::move(*decoded)) : std::move(*decoded);
    finished = imageops::rotateQuarterTurns(finished, resolved.quarterTurns);
    if (finished.isNull())
        return std::nullopt;
    m_cache.insert(key, finished);
    return finished;
}

std::optional<QImage> DeviceFrameImages::image(DeviceFrameImageKind kind, const DeviceFrameDefinition& definition,
                                               const std::optional<std::string>& colorID, DeviceOrientationMode orientation,
                                               QSize pixelSize)
{
    auto full = image(kind, definition, colorID, orientation);
    if (!full || pixelSize.isEmpty() || full->size() == pixelSize)
        return full;
    const QString key = cacheKey(resolvedAsset(definition, colorID, orientation), kind) + QLatin1Char('@')
                      + QString::number(pixelSize.width()) + QLatin1Char('x') + QString::number(pixelSize.height());
    if (auto cached = m_cache.find(key))
        return cached;
    QImage scaled = full->scaled(pixelSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_cache.insert(key, scaled);
    return scaled;
}

std::optional<QImage> DeviceFrameImages::smallFrame(const DeviceFrameDefinition& definition,
                                                    const std::optional<std::string>& colorID,
                                                    DeviceOrientationMode orientation, int maxPixelSize) const
{
    const ResolvedAsset resolved = resolvedAsset(definition, colorID, orientation);
    const auto path = file(resolved, DeviceFrameImageKind::frame);
    if (!path)
        return std::nullopt;
    auto picture = decodeImage(QString::fromStdString(path->string()), {.maxPixelSize = std::max(maxPixelSize, 1)});
    if (!picture)
        return std::nullopt;
    QImage turned = imageops::rotateQuarterTurns(*picture, resolved.quarterTurns);
    if (turned.isNull())
        return std::nullopt;
    return turned;
}

} // namespace pal
