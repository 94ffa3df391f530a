#include "features/decorations/camera/CameraStyleInterpolator.h"

#include "project/ClipSegmentEdits.h"
#include "project/ProjectDocument.h"
#include "project/ScreenProjection.h"

#include <algorithm>
#include <cmath>

namespace pal::CameraStyleInterpolator {
namespace {

CameraStyle projectWideStyle(const CameraSettings& settings)
{
    CameraStyle s;
    s.shape = settings.shape;
    s.isFullScreen = false;
    s.centerX = settings.centerX;
    s.centerY = settings.centerY;
    s.sizeFraction = settings.sizeFraction;
    s.cornerRadius = settings.cornerRadius;
    return s;
}

double fullScreenValue(const CameraStyle& s)
{
    return s.isFullScreen ? 1.0 : 0.0;
}

double lerp(double a, double b, double f)
{
    return a + f * (b - a);
}

LayerResult singleLayer(const CameraStyle& s, double canvasAspectRatio)
{
    return {{Layer{CameraGeometry::rect(s, canvasAspectRatio), 1.0}}, fullScreenValue(s)};
}

TimelineMapper screenMapper(const RecordingProject& project)
{
    return TimelineMapper(project.clipSegments, project.trimRange.start, project.trimRange.end);
}

bool coversRunStart(const ClipSegment& piece, double runStart)
{
    if (!piece.timelineStart)
        return std::abs(runStart) <= touchToleranceSeconds;
    const double s = *piece.timelineStart;
    return s <= runStart + touchToleranceSeconds
        && runStart - touchToleranceSeconds <= s + TimelineMapper::timelineLength(piece);
}

} // namespace

CameraStyle style(const ClipSegment* piece, const CameraSettings& settings)
{
    if (piece) {
        const bool ignoredAutomatic = piece->cameraStyleIsAutomatic.value_or(false) && !settings.automaticFullScreenEnabled;
        if (!ignoredAutomatic && piece->cameraStyle)
            return *piece->cameraStyle;
    }
    return projectWideStyle(settings);
}

const ClipSegment* segment(const TimelineMapper::Run& run, const RecordingProject& project)
{
    return segment(run.segmentID, project);
}

const ClipSegment* segment(const std::optional<Uuid>& id, const RecordingProject& project)
{
    if (!id)
        return nullptr;
    const auto& pieces = project.camera.isDetached ? project.cameraSegments : project.clipSegments;
    const auto found = std::ranges::find(pieces, *id, &ClipSegment::id);
    return found == pieces.end() ? nullptr : &*found;
}

StyleLookup projectStyleLookup(const RecordingProject& project)
{
    return [&project](const TimelineMapper::Run& run) { return style(segment(run, project), project.camera); };
}

Layer blendedLayer(const CameraStyle& from, const CameraStyle& to, double fraction, double canvasAspectRatio)
{
    const CameraGeometry::Rect a = CameraGeometry::rect(from, canvasAspectRatio);
    const CameraGeometry::Rect b = CameraGeometry::rect(to, canvasAspectRatio);
    const double f = fraction > 0 ? std::min(fraction, 1.0) : 0.0; // NaN as 0
    return {{lerp(a.widthFraction, b.widthFraction, f), lerp(a.heightFraction, b.heightFraction, f),
             lerp(a.centerX, b.centerX, f), lerp(a.centerY, b.centerY, f),
             lerp(a.cornerRadiusPoints, b.cornerRadiusPoints, f)},
            1.0};
}

LayerResult layers(double t, std::span<const TimelineMapper::Run> runs, const StyleLookup& lookup,
                   double canvasAspectRatio)
{
    if (runs.empty())
        return emptyLayers;
    for (std::size_t i = 0; i + 1 < runs.size(); ++i) {
        const auto& before = runs[i];
        const auto& after = runs[i + 1];
        if (before.isGap || after.isGap || !(std::abs(after.timelineStart - before.timelineEnd) < touchToleranceSeconds))
            continue;
        const double cut = before.timelineEnd;
        if (!(cut - cutWindowSeconds <= t && t <= cut + cutWindowSeconds))
            continue;
        const double e = smootherstep((t - (cut - cutWindowSeconds)) / blendSeconds);
        const CameraStyle a = lookup(before);
        const CameraStyle b = lookup(after);
        return {{blendedLayer(a, b, e, canvasAspectRatio)}, lerp(fullScreenValue(a), fullScreenValue(b), e)};
    }
    const auto inForce = std::ranges::find_if(runs, [t](const auto& run) { return run.timelineEnd > t; });
    const auto& run = inForce == runs.end() ? runs.back() : *inForce;
    if (run.isGap)
        return emptyLayers;
    return singleLayer(lookup(run), canvasAspectRatio);
}

std::vector<Layer> shrunkForZoom(std::vector<Layer> layers, double zoomScale, double fullScreenAmount,
                                 const CameraSettings& settings)
{
    // Zooms this small, and a camera covering the canvas, leave the bubbles alone.
    constexpr double unzoomedScale = 1.001;
    // The zoom at which the bubble reaches its smallest size is 1 + this.
    constexpr double fullShrinkZoomRange = 1.5;
    if (!settings.shrinksDuringZoom || !(zoomScale > unzoomedScale) || !(fullScreenAmount < 1))
        return layers;
    const double kept = settings.zoomShrinkFactor > 0 ? std::min(settings.zoomShrinkFactor, 1.0) : 0.0;
    const double progress = std::min((zoomScale - 1) / fullShrinkZoomRange, 1.0);
    const double k = 1 - (1 - kept) * progress * (1 - std::max(fullScreenAmount, 0.0));
    for (Layer& layer : layers) {
        layer.rect.widthFraction *= k;
        layer.rect.heightFraction *= k;
        layer.rect.cornerRadiusPoints *= k;
    }
    return layers;
}

std::optional<Uuid> resolveCameraPieceID(const TimelineMapper::Run& run, ProjectDocument& document)
{
    if (run.isGap)
        return std::nullopt;
    const RecordingProject& project = document.project();
    // A detached camera without pieces of its own maps pieces derived from the clip pieces; their
    // ids name nothing stored yet, so the pieces are stored first.
    if (project.camera.isDetached && project.cameraSegments.empty()) {
        auto pieces = cameraPieces(project);
        if (pieces.empty())
            return std::nullopt;
        document.modify([&pieces](RecordingProject& p) { p.cameraSegments = std::move(pieces); });
        const auto& stored = document.project().cameraSegments;
        if (run.segmentID && std::ranges::find(stored, *run.segmentID, &ClipSegment::id) != stored.end())
            return run.segmentID;
        const auto covering =
            std::ranges::find_if(stored, [&](const ClipSegment& p) { return coversRunStart(p, run.timelineStart); });
        return covering != stored.end() ? covering->id : stored.front().id;
    }
    if (run.segmentID)
        return run.segmentID;
    if (project.camera.isDetached || !project.clipSegments.empty())
        return std::nullopt;
    auto pieces = clipedit::normalizedSegments({}, project.trimRange);
    // An endless trim range has no piece to make; writing nothing keeps the undo history clean.
    if (pieces.empty())
        return std::nullopt;
    const Uuid id = pieces.front().id;
    document.modify([&pieces](RecordingProject& p) { p.clipSegments = std::move(pieces); });
    return id;
}

std::optional<Uuid> soleCameraPieceID(ProjectDocument& document)
{
    const RecordingProject& project = document.project();
    const TimelineMapper camera = cameraTrackMapper(project, screenMapper(project));
    if (camera.runs().size() != 1)
        return std::nullopt;
    const TimelineMapper::Run run = camera.runs().front();
    return resolveCameraPieceID(run, document);
}

} // namespace pal::CameraStyleInterpolator
