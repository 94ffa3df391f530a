#pragma once
// The plain geometry of the crop window: where the draft is drawn over the shown video, which
// handle a drag grabs, how a picture of one ratio fits a rectangle, and where the window goes
// beside the editor window. No widgets; points throughout.

#include "editor/crop/CropDraftSession.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <variant>

namespace pal {

// What one drag does: resize with a handle, or move the whole selection.
struct CropMoveInteraction {
    bool operator==(const CropMoveInteraction&) const = default;
};
using CropDragInteraction = std::variant<CropResizeHandle, CropMoveInteraction>;

// The crop drawn over a source shown in `sourceFrame`.
QRectF cropSelectionRect(const CropRegion& region, const QRectF& sourceFrame);
QPointF cropHandlePosition(CropResizeHandle handle, const QRectF& selection);
bool isCornerHandle(CropResizeHandle handle);
// Within `tolerance` of an edge's line grabs that edge (also just inside the selection), near two
// edges grabs their corner; ties go to the left and top; anywhere else moves.
CropDragInteraction cropHitTest(QPointF point, const QRectF& selection, double tolerance);
// The largest rectangle of `aspectRatio` centred in `rect`; `rect` itself for a ratio that isn't
// positive or an empty rectangle.
QRectF aspectFitRect(double aspectRatio, const QRectF& rect);

// The crop window's frame for an editor window `parent` on a screen whose free area is `area`
// (y grows downwards), and its minimum size.
struct CropWindowPlacement {
    QRectF frame;
    QSizeF minimumSize;
};
CropWindowPlacement cropWindowPlacement(const QRectF& area, const QRectF& parent);

} // namespace pal
