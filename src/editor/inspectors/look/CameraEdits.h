#pragma once
// What the camera inspector reads from the project and writes into it: the canvas shape the
// bubble's anchors depend on, the writes that move a bubble to an anchor or keep it there while
// its size or shape changes, the look of the selected piece, and the camera's own track. Pure.

#include "project/CameraSettings.h"
#include "project/RecordingProject.h"

#include <optional>
#include <vector>

namespace pal::camerainspector {

constexpr double minimumSize = 0.1;
constexpr double maximumSize = 0.45;
constexpr double maximumCornerRadius = 40;
constexpr double minimumZoomShrinkFactor = 0.3;
constexpr double defaultZoomShrinkFactor = 0.6;

// Canvas width over height: the chosen ratio, or the recording's for "Auto" (16:9 without one).
double canvasAspectRatio(const RecordingProject& project);

// The anchor the bubble stands at, if any.
std::optional<CameraPosition> shownPosition(const CameraStyle& style, double aspectRatio);

// The styles to store, one write each, in order. Moving to an anchor sets the centre's x, then its
// y. A new size or shape is written first; a bubble that stood at an anchor is then moved back to
// that anchor for the new size or shape (x, then y), while a bubble placed freely keeps its centre.
std::vector<CameraStyle> positionWrites(const CameraStyle& style, CameraPosition position, double aspectRatio);
std::vector<CameraStyle> sizeWrites(const CameraStyle& style, double size, double aspectRatio);
std::vector<CameraStyle> shapeWrites(const CameraStyle& style, CameraShape shape, double aspectRatio);

// The piece whose look is edited: the camera's own piece named by the Camera-row selection while
// the camera is detached, else the clip piece named by the Clip-row selection; a selection that
// names a piece of the other list, or none, gives none.
std::optional<Uuid> selectedPieceID(const RecordingProject& project, const std::optional<Uuid>& selectedClipPiece,
                                    const std::optional<Uuid>& selectedCameraPiece);

// The look the piece shows (the project-wide look when it has none of its own, or when its
// automatic look is switched off).
CameraStyle pieceStyle(const RecordingProject& project, const std::optional<Uuid>& pieceID);
// The piece with the whole style as its own, no longer marked automatic; unchanged when no piece
// of the current list has the id.
RecordingProject withPieceStyle(RecordingProject project, const Uuid& pieceID, const CameraStyle& style);

// Turning the separate track on derives the camera's pieces from the clip pieces when it has none
// (pieces it has are kept); turning it off drops them.
RecordingProject withSeparateTrack(RecordingProject project, bool on);

} // namespace pal::camerainspector
