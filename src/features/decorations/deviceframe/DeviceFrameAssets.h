#pragma once
// The picture and screen opening of a device frame in a chosen colour and orientation. The index
// holds portrait and landscape-left pictures; the other orientations are the stored ones turned by
// quarter turns. Frame pictures are transparent where the screen is; masks are grey-scale, white
// over the screen, and come back as coverage grown by a few pixels so that no seam shows between
// the recording and the frame.
//
// Pure functions and a cache of finished pictures that any thread may use at the same time.

#include "features/decorations/deviceframe/DeviceFrameDefinition.h"
#include "platform/image/ImageCache.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pal {

enum class DeviceFrameImageKind { frame, mask };
std::string_view rawValue(DeviceFrameImageKind kind);

struct ResolvedAsset {
    DeviceFrameAsset asset;
    int quarterTurns = 0; // 0, 1, 2 or -1; positive turns counter-clockwise on screen

    bool operator==(const ResolvedAsset&) const = default;
};

// The stored picture that shows the orientation: the colour's own, else the landscape picture
// half turned, else the portrait picture turned a quarter; a portrait is never made from a
// landscape picture. A colour without pictures borrows the first colour that has one, and the
// catalog's fallback picture stands in when none has.
ResolvedAsset resolvedAsset(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                            DeviceOrientationMode orientation);

// A normalized rectangle (origin top left) where it lands when its picture turns by quarter turns.
NormalizedRect rotatedRect(const NormalizedRect& rect, int quarterTurns);

// The picture's size after its turns.
PixelSize turnedFrameSize(const ResolvedAsset& resolved);

// The screen opening in fractions of the turned picture, grown by 6 picture pixels on each side for
// overscan and kept within 0...1.
NormalizedRect screenRect(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                          DeviceOrientationMode orientation);

class DeviceFrameImages {
public:
    static constexpr qint64 cacheBudgetBytes = 160LL * 1024 * 1024;
    static constexpr double maskGrowthPixels = 4.0;

    // `folder` is the DeviceFrames folder; an empty path has no pictures.
    explicit DeviceFrameImages(std::filesystem::path folder, qint64 budgetBytes = cacheBudgetBytes);

    // The program's pictures, from the folder of the shared catalog.
    static DeviceFrameImages& shared();

    // The frame or the finished mask, turned for the orientation. A missing or undecodable file
    // logs "Missing device frame asset: <key>" and gives nothing; nothing is cached for it, so the
    // next call looks again.
    std::optional<QImage> image(DeviceFrameImageKind kind, const DeviceFrameDefinition& definition,
                                const std::optional<std::string>& colorID, DeviceOrientationMode orientation);

    // The same scaled smoothly to a pixel size, kept too, so that a view redrawing at one size
    // scales each picture once.
    std::optional<QImage> image(DeviceFrameImageKind kind, const DeviceFrameDefinition& definition,
                                const std::optional<std::string>& colorID, DeviceOrientationMode orientation,
                                QSize pixelSize);

    // The frame picture turned for the orientation and made no longer on its longer side than
    // `maxPixelSize`, for small views (a menu's picture of a model): decoded afresh and not kept,
    // so that it never takes the place of the full pictures the renderer keeps.
    std::optional<QImage> smallFrame(const DeviceFrameDefinition& definition, const std::optional<std::string>& colorID,
                                     DeviceOrientationMode orientation, int maxPixelSize) const;

    // "<relativeDirectory>/<kind>.png#<turns>", e.g. "Apple iPhone/13/Midnight/mask.png#-1".
    static QString cacheKey(const ResolvedAsset& resolved, DeviceFrameImageKind kind);

private:
    // The picture's file inside the folder; none without a folder or for a name leaving it.
    std::optional<std::filesystem::path> file(const ResolvedAsset& resolved, DeviceFrameImageKind kind) const;

    std::filesystem::path m_folder;
    ImageCache m_cache;
};

} // namespace pal
