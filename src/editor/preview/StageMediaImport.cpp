#include "editor/preview/StageMediaImport.h"

#include "features/overlays/MediaOverlayEngine.h"
#include "features/overlays/MediaOverlayImport.h"
#include "project/CanvasSettings.h"
#include "project/CanvasShape.h"
#include "project/ProjectDocument.h"
#include "project/TimelineMapper.h"

#include <QCoreApplication>

#include <algorithm>

namespace pal {
namespace {

constexpr double newOverlayWidthFraction = 1.0 / 3;

QString droppedFileLabel(const std::filesystem::path& file)
{
    return QStringLiteral("“%1”").arg(QString::fromStdString(file.filename().string()));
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

StageMediaImport addOverlayMedia(ProjectDocument& document, const std::vector<std::filesystem::path>& files,
                                 double playhead, double timelineDuration)
{
    StageMediaImport result;
    QStringList errors;
    std::vector<MediaOverlay> added;
    const RecordingProject& project = document.project();
    const double aspect = canvasRatio(project);
    std::int64_t top = 0;
    for (const MediaOverlay& overlay : project.mediaOverlays.items())
        top = std::max(top, overlay.zIndex + 1);

    for (const auto& file : files) {
        const auto media = importOverlayMedia(file, document.packagePath());
        if (!media) {
            errors << QCoreApplication::translate("pal::StageView", "%1 couldn't be added. %2")
                          .arg(droppedFileLabel(file), media.error().message());
            continue;
        }
        const OverlayTiming timing =
            MediaOverlayEngine::newOverlayTiming(media->isMovie, media->movieSeconds, playhead, timelineDuration);
        MediaOverlay overlay;
        overlay.id = Uuid::random();
        overlay.mediaPath = media->mediaPath;
        overlay.startTime = timing.startTime;
        overlay.duration = timing.duration;
        overlay.frame = centredFrame(QSizeF(media->pixelSize), aspect);
        overlay.zIndex = top++;
        if (media->isMovie)
            overlay.sourceDuration = media->movieSeconds;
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
