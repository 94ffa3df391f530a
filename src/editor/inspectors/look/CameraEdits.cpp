#include "editor/inspectors/look/CameraEdits.h"

#include "features/decorations/camera/CameraStyleInterpolator.h"
#include "project/CameraStyleInterpolator.h"
#include "project/CanvasShape.h"

#include <algorithm>

namespace pal::camerainspector {

namespace {

// Appends the two writes that put the bubble's centre at the anchor: x first, then y.
void moveToAnchor(std::vector<CameraStyle>& writes, CameraPosition position, double aspectRatio)
{
    CameraStyle style = writes.back();
    const QPointF centre = cameraCenter(position, style.shape, style.sizeFraction, aspectRatio);
    style.centerX = centre.x();
    writes.push_back(style);
    style.centerY = centre.y();
    writes.push_back(style);
}

template <class Change>
std::vector<CameraStyle> keepingAnchor(const CameraStyle& style, double aspectRatio, Change change)
{
    const auto anchor = shownPosition(style, aspectRatio);
    CameraStyle changed = style;
    change(changed);
    std::vector<CameraStyle> writes{changed};
    if (anchor)
        moveToAnchor(writes, *anchor, aspectRatio);
    return writes;
}

bool contains(const CowList<ClipSegment>& pieces, const std::optional<Uuid>& id)
{
    return id && std::ranges::find(pieces, *id, &ClipSegment::id) != pieces.end();
}

} // namespace

double canvasAspectRatio(const RecordingProject& project)
{
    return canvasRatio(project);
}

std::optional<CameraPosition> shownPosition(const CameraStyle& style, double aspectRatio)
{
    return matchingCameraPosition(style.centerX, style.centerY, style.shape, style.sizeFraction, aspectRatio);
}

std::vector<CameraStyle> positionWrites(const CameraStyle& style, CameraPosition position, double aspectRatio)
{
    std::vector<CameraStyle> writes{style};
    moveToAnchor(writes, position, aspectRatio);
    writes.erase(writes.begin());
    return writes;
}

std::vector<CameraStyle> sizeWrites(const CameraStyle& style, double size, double aspectRatio)
{
    return keepingAnchor(style, aspectRatio, [size](CameraStyle& s) { s.sizeFraction = size; });
}

std::vector<CameraStyle> shapeWrites(const CameraStyle& style, CameraShape shape, double aspectRatio)
{
    return keepingAnchor(style, aspectRatio, [shape](CameraStyle& s) { s.shape = shape; });
}

std::optional<Uuid> selectedPieceID(const RecordingProject& project, const std::optional<Uuid>& selectedClipPiece,
                                    const std::optional<Uuid>& selectedCameraPiece)
{
    if (project.camera.isDetached)
        return contains(project.cameraSegments, selectedCameraPiece) ? selectedCameraPiece : std::nullopt;
    return contains(project.clipSegments, selectedClipPiece) ? selectedClipPiece : std::nullopt;
}

CameraStyle pieceStyle(const RecordingProject& project, const std::optional<Uuid>& pieceID)
{
    return CameraStyleInterpolator::style(CameraStyleInterpolator::segment(pieceID, project), project.camera);
}

RecordingProject withPieceStyle(RecordingProject project, const Uuid& pieceID, const CameraStyle& style)
{
    auto& pieces = project.camera.isDetached ? project.cameraSegments : project.clipSegments;
    const auto found = std::ranges::find(pieces, pieceID, &ClipSegment::id);
    if (found == pieces.end())
        return project;
    ClipSegment& piece = pieces[std::size_t(found - pieces.begin())];
    piece.cameraStyle = style;
    piece.cameraStyleIsAutomatic.reset();
    return project;
}

RecordingProject withSeparateTrack(RecordingProject project, bool on)
{
    project.camera.isDetached = on;
    if (!on)
        project.cameraSegments.clear();
    else if (project.cameraSegments.empty())
        project.cameraSegments = CameraStyleInterpolator::cameraPieces(project);
    return project;
}

} // namespace pal::camerainspector
