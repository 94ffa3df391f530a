#include "features/overlays/MediaOverlayImport.h"

#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/MediaOverlayStore.h"
#include "platform/image/ImageDecoder.h"
#include "platform/image/PictureCheck.h"
#include "platform/log/AppLog.h"
#include "platform/media/ExactFrameGrabber.h"
#include "platform/media/MediaProbe.h"
#include "platform/system/Paths.h"
#include "project/PackagePath.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <system_error>

namespace pal {
namespace {

namespace fs = std::filesystem;

std::expected<ImportedOverlayMedia, OverlayMediaImportError> refusedOverlayMedia(
    const std::string& why, OverlayMediaImportError::Kind kind = OverlayMediaImportError::Kind::notMedia)
{
    AppLog::error(LogCategory::editor, "Overlay import refused: %{public}s", {why});
    return std::unexpected(OverlayMediaImportError{kind});
}

OverlayMediaImportError::Kind refusalOf(ImageError error)
{
    using Kind = OverlayMediaImportError::Kind;
    switch (error) {
    case ImageError::damaged: return Kind::damagedPicture;
    case ImageError::tooLarge: return Kind::pictureTooLarge;
    default: return Kind::notMedia;
    }
}

// A movie the decoder refuses for its size or finds damaged says so; any other failure is `otherwise`.
OverlayMediaImportError::Kind refusalOf(MediaError error, OverlayMediaImportError::Kind otherwise)
{
    switch (error) {
    case MediaError::pictureTooLarge: return OverlayMediaImportError::Kind::movieTooLarge;
    case MediaError::damaged: return OverlayMediaImportError::Kind::damagedMovie;
    default: return otherwise;
    }
}

} // namespace

QString OverlayMediaImportError::message() const
{
    switch (kind) {
    case Kind::copyFailed:
        return QCoreApplication::translate("pal::MediaOverlayImport", "Couldn't copy that file into the project.");
    case Kind::damagedPicture: return describe(ImageError::damaged);
    case Kind::pictureTooLarge: return describe(ImageError::tooLarge);
    case Kind::damagedMovie: return QCoreApplication::translate("pal::MediaOverlayImport", "The movie is damaged.");
    case Kind::movieTooLarge:
        return QCoreApplication::translate("pal::MediaOverlayImport", "The movie's pictures are too large to be shown.");
    case Kind::notMedia: break;
    }
    return QCoreApplication::translate("pal::MediaOverlayImport", "That file isn't a picture or movie that can be shown.");
}

const QStringList& overlayMediaSuffixes()
{
    static const QStringList suffixes = [] {
        QStringList list{"png", "jpg", "jpeg", "heic", "heif", "webp"};
        for (const std::string& movie : MediaOverlayEngine::videoExtensions())
            list << QString::fromStdString(movie);
        return list;
    }();
    return suffixes;
}

std::expected<ImportedOverlayMedia, OverlayMediaImportError> importOverlayMedia(const fs::path& file,
                                                                                 const fs::path& package)
{
    // Checked before the copy: a large file of another kind is not copied only to be thrown away.
    if (!overlayMediaSuffixes().contains(QString::fromStdString(lowercaseExtension(file))))
        return refusedOverlayMedia("not a picture or movie file name");
    const auto copied = MediaOverlayStore::importMedia(file, package);
    if (!copied) {
        // The file system's words usually hold the user's path: kept out of the log.
        AppLog::error(LogCategory::editor, "Overlay import failed: %{private}s", {copied.error().description()});
        return std::unexpected(OverlayMediaImportError{OverlayMediaImportError::Kind::copyFailed});
    }
    const auto copy = resolvePackagePath(package, *copied);
    const auto refuse = [&](const std::string& why,
                            OverlayMediaImportError::Kind kind = OverlayMediaImportError::Kind::notMedia) {
        std::error_code ignored;
        if (copy)
            fs::remove(*copy, ignored);
        return refusedOverlayMedia(why, kind);
    };
    if (!copy)
        return refuse("the copy is outside the package");
    ImportedOverlayMedia imported;
    imported.mediaPath = *copied;
    if (MediaOverlayEngine::isVideoPath(*copied)) {
        using Kind = OverlayMediaImportError::Kind;
        const auto info = probeMedia(*copy);
        if (!info)
            return refuse(std::string(mediaErrorDescription(info.error())), refusalOf(info.error(), Kind::notMedia));
        if (!info->hasTrack(MediaType::video))
            return refuse("no picture track");
        // What the compositor will ask for first; a movie that can't give it draws nothing.
        if (const auto first = ExactFrameGrabber(*copy).copyImage(MediaTime{}); !first)
            return refuse(std::string(mediaErrorDescription(first.error())), refusalOf(first.error(), Kind::damagedMovie));
        imported.isMovie = true;
        const VideoTrackInfo& track = info->videoTracks.front();
        imported.pixelSize = QSize(track.width, track.height);
        if (info->duration) {
            const double seconds = info->duration->seconds();
            if (std::isfinite(seconds) && seconds > 0)
                imported.movieSeconds = seconds;
        }
        return imported;
    }
    const auto size = checkImageDecodes(QString::fromStdString(copy->string()));
    if (!size)
        return refuse(describe(size.error()).toStdString(), refusalOf(size.error()));
    imported.pixelSize = *size;
    return imported;
}

} // namespace pal
