#include "editor/timeline/OverlayImport.h"

#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/MediaOverlayStore.h"
#include "platform/log/AppLog.h"
#include "platform/media/MediaProbe.h"
#include "project/PackagePath.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

namespace pal::timeline {

std::string OverlayImportError::message() const
{
    return kind == Kind::copyFailed ? "Couldn't copy that file into the project."
                                    : "That file isn't a picture or movie that can be shown.";
}

OverlayImportResult importOverlayMedia(const std::filesystem::path& source, const std::filesystem::path& package)
{
    auto copied = MediaOverlayStore::importMedia(source, package);
    if (!copied) {
        // The file system's words usually hold the user's path: kept out of the log.
        AppLog::error(LogCategory::editor, "Overlay import failed: %{private}s", {copied.error().description()});
        return std::unexpected(OverlayImportError{OverlayImportError::Kind::copyFailed, copied.error().underlying});
    }
    const auto copy = resolvePackagePath(package, *copied);
    const auto refuse = [&](std::string detail) -> OverlayImportResult {
        std::error_code ignored;
        if (copy)
            std::filesystem::remove(*copy, ignored);
        return std::unexpected(OverlayImportError{OverlayImportError::Kind::notMedia, std::move(detail)});
    };
    if (!copy)
        return refuse("the copy is outside the package");

    ImportedOverlayMedia imported{*copied, std::nullopt};
    if (MediaOverlayEngine::isVideoPath(*copied)) {
        const auto info = probeMedia(*copy);
        if (!info || !info->hasTrack(MediaType::video))
            return refuse(info ? std::string("no picture track") : std::string(mediaErrorDescription(info.error())));
        if (info->duration) {
            const double seconds = info->duration->seconds();
            if (std::isfinite(seconds))
                imported.movieSeconds = seconds;
        }
    } else {
        QImageReader reader(QString::fromStdString(copy->string()));
        if (!reader.canRead())
            return refuse(reader.errorString().toStdString());
    }
    return imported;
}

QCoro::Task<OverlayImportResult> importOverlayMediaAsync(std::filesystem::path source, std::filesystem::path package)
{
    QFuture<OverlayImportResult> work =
        QtConcurrent::run([source, package] { return importOverlayMedia(source, package); });
    co_return co_await work;
}

QString overlayFileFilter()
{
    QStringList pictures{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")};
    const QList<QByteArray> readable = QImageReader::supportedImageFormats();
    if (readable.contains("webp"))
        pictures << QStringLiteral("*.webp");
    if (readable.contains("heic") || readable.contains("heif"))
        pictures << QStringLiteral("*.heic");
    QStringList all = pictures;
    const QStringList movies{QStringLiteral("*.mov"), QStringLiteral("*.mp4"), QStringLiteral("*.m4v")};
    all << movies;
    return QStringLiteral("Pictures and movies (%1);;Pictures (%2);;Movies (%3)")
        .arg(all.join(u' '), pictures.join(u' '), movies.join(u' '));
}

} // namespace pal::timeline
