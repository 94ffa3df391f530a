#pragma once
// What the timeline's editing adds to the panel: the edits of the Zoom and overlay rows (drag steps,
// menus, adding at the playhead, drawing a zoom, importing an overlay), the content of the Typing
// and Shortcuts rows, and the reset of all cuts and trims. Each is optional: without it the panel
// shows and selects the blocks, and offers nothing more.

#include "editor/timeline/LaneLayer.h"
#include "project/MediaOverlay.h"
#include "project/ZoomEvent.h"

#include <functional>
#include <memory>
#include <optional>

namespace pal {
struct EditorContext;
}

namespace pal::timeline {

struct TimelineEditing {
    // Zoom row: a drag step with the zoom in timeline time, the drag's end, a zoom's menu, a press on
    // an empty stretch (drawing a zoom), and the row's add button.
    std::function<void(const ZoomEvent&)> changeZoom;
    std::function<void()> endZoomDrag;
    std::function<std::optional<TimelinePieceMenuContent>(const ZoomEvent&)> zoomMenu;
    std::function<std::unique_ptr<LaneGesture>(QPointF)> pressEmptyZoomRow;
    std::function<void()> addZoomAtPlayhead;

    // Overlay rows: a drag step, the drag's end, an overlay's menu, and the last row's add button.
    std::function<void(const MediaOverlay&)> changeOverlay;
    std::function<void()> endOverlayDrag;
    std::function<std::optional<TimelinePieceMenuContent>(const MediaOverlay&)> overlayMenu;
    std::function<void()> beginOverlayImport;

    // The Typing and Shortcuts rows' content (a plain lane without).
    std::function<std::unique_ptr<LaneLayer>(double height)> makeTypingLane;
    std::function<std::unique_ptr<LaneLayer>(double height)> makeShortcutsLane;

    // Resets every cut and trim; offered by the piece lanes while the project has any.
    std::function<void()> resetAllCutsAndTrims;
};

class TimelinePanel;
// Makes the editing for a panel, once the panel exists.
using TimelineEditingFactory = std::function<TimelineEditing(EditorContext&, TimelinePanel&)>;

} // namespace pal::timeline
