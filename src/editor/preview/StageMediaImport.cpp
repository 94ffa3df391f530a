#include "editor/preview/StageMediaImport.h"

#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/MediaOverlayStore.h"
#include "platform/image/ImageDecoder.h"
#include "platform/media/MediaProbe.h"
#include "project/CanvasSettings.h"
#include "project/ProjectDocument.h"
#include "project/TimelineMapper.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <expected>

namespace pal {
namespace {

constexpr double newOverlayWidthFraction = 1.0 / 3;

struct ReadMedia {
    bool isVideo = false;
    std::optional<double> seconds;
    QSizeF pixelSize;
};

QString fileLabel(const std::filesystem::path& file)
{
    return QStringLiteral("“%1”").arg(QString::fromStdString(file.filename().string()));
}

std::expected<ReadMedia, QString> readMedia(const std::filesystem::path& file)
{
    const QString name = fileLabel(file);
    const std::string suffix = QFileInfo(QString::fromStdString(file.string())).suffix().toLower().toStdString();
    if (std::ranges::find(overlayMediaSuffixes(), QString::fromStdString(suffix)) == overlayMediaSuffixes().end())
        return std::unexpected(QCoreApplication::translate("pal::StageView", "%1 isn't a picture or a movie.").arg(name));
    if (MediaOverlayEngine::isVideoPath(file.string())) {
        const auto info = probeMedia(file);
        if (!info || info->videoTracks.empty())
            return std::unexpected(
                QCoreApplication::translate("pal::StageView", "%1 couldn't be added: %2")
                    .arg(name, QString::fromUtf8(mediaErrorDescription(info ? MediaError::noVideoTrack : info.error()))));
        const auto& track = info->videoTracks.front();
        ReadMedia media{true, std::nullopt, QSizeF(double(track.width), double(track.height))};
        if (info->duration && info->duration->seconds() > 0)
            media.seconds = info->duration->seconds();
        return media;
    }
    const auto image = decodeImage(QString::fromStdString(file.string()));
    if (!image)
        return std::unexpected(
            QCoreApplication::translate("pal::StageView", "%1 couldn't be added: %2").arg(name, describe(image.error())));
    return ReadMedia{false, std::nullopt, QSizeF(image->size())};
}

NormalizedRect centredFrame(QSizeF picture, double canvasAspectRatio)
{
    NormalizedRect frame;
    frame.width = newOverlayWidthFraction;
    const double pictureRatio = picture.height() > 0 ? picture.width() / picture.height() : 1.0;
    // Fractions of the canvas: a picture of ratio r, w of the width wide, is w * aspect / r of the height.
    frame.height = std::min(1.0, frame.width * canvasAspectRatio / std::max(pictureRatio, 1e-6));
    frame.x = (1 - frame.width) / 2;
    frame.y = (1 - frame.height) / 2;
    return frame;
}

} // namespace

const std::vector<QString>& overlayMediaSuffixes()
{
    static const std::vector<QString> suffixes{"png", "jpg", "jpeg", "webp", "heic", "mov", "mp4", "m4v"};
    return suffixes;
}

StageMediaImport addOverlayMedia(ProjectDocument& document, const std::vector<std::filesystem::path>& files,
                                 double playhead, double timelineDuration)
{
    StageMediaImport result;
    QStringList errors;
    std::vector<MediaOverlay> added;
    const RecordingProject& project = document.project();
    const double aspect = ratio(project.canvas.aspectRatio, project.source.width, project.source.height);
    std::int64_t top = 0;
    for (const MediaOverlay& overlay : project.mediaOverlays.items())
        top = std::max(top, overlay.zIndex + 1);

    for (const auto& file : files) {
        const auto media = readMedia(file);
        if (!media) {
            errors << media.error();
            continue;
        }
        const auto stored = MediaOverlayStore::importMedia(file, document.packagePath());
        if (!stored) {
            errors << QCoreApplication::translate("pal::StageView", "%1 couldn't be added: %2")
                          .arg(fileLabel(file), QString::fromStdString(stored.error().description()));
            continue;
        }
        const OverlayTiming timing =
            MediaOverlayEngine::newOverlayTiming(media->isVideo, media->seconds, playhead, timelineDuration);
        MediaOverlay overlay;
        overlay.id = Uuid::random();
        overlay.mediaPath = *stored;
        overlay.startTime = timing.startTime;
        overlay.duration = timing.duration;
        overlay.frame = centredFrame(media->pixelSize, aspect);
        overlay.zIndex = top++;
        if (media->isVideo)
            overlay.sourceDuration = media->seconds;
        added.push_back(overlay);
        result.added.push_back(overlay.id);
    }
    if (!added.empty()) {
        document.modify([&](RecordingProject& p) {
            std::vector<MediaOverlay> all = p.mediaOverlays.items();
            all.insert(all.end(), added.begin(), added.end());
            p.mediaOverlays = std::move(all);
        });
        document.commitCheckpoint();
    }
    result.error = errors.join('\n');
    return result;
}

} // namespace pal
