#pragma once
// The redrawn cursor and its click rings at one moment: what the recorded pointer asks for (where
// the cursor is within the shown part of the recording, its shape, how faded and how squashed it
// is, its trail echoes, the click whose rings show) and where a point of the shown recording lands
// on the canvas (crop, then the card's 3-D pose, then the zoom). Exported frames and the live
// preview both take these from here and draw them with the frame compositor, so the two cannot
// disagree. Pure functions.

#include "features/overlays/RecentEventScan.h"
#include "features/zoomcursor/cursor/ClickEffects.h"
#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "features/zoomcursor/zoom/ZoomState.h"
#include "project/ClipSegment.h"
#include "project/CropRegion.h"
#include "project/CursorEvent.h"
#include "project/CursorSettings.h"
#include "project/ScreenMotion.h"
#include "project/TimelineMapper.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <span>
#include <vector>

namespace pal {

struct CursorOverlay {
    // A resting cursor starts to fade this long after it stopped, and is gone this much later.
    static constexpr double restFadeDelaySeconds = 1.4;
    static constexpr double restFadeSeconds = 0.5;
    // A cursor at this opacity or below is not drawn.
    static constexpr double hiddenOpacity = 0.01;
};

// Everything the compositor draws of the pointer at one moment. Points are fractions of the shown
// part of the recording (the crop), origin top left.
struct CursorFrameState {
    std::optional<QPointF> position; // none: no cursor (no samples, or outside the crop)
    std::vector<CursorTrailSample> trail; // echoes inside the crop, oldest first
    CursorType cursorType = CursorType::arrow;
    double opacity = 1; // the rest fade
    double scale = 1;   // the click squash
    std::optional<QPointF> clickPosition; // none: no rings
    std::vector<ClickEffectRing> clickRings;

    // The state of a frame without a screen: nothing but the defaults.
    static CursorFrameState none() { return {}; }

    bool operator==(const CursorFrameState&) const = default;
};

// A point of the recording (fractions of the source) as a fraction of the crop; none when it lies
// outside the crop (its edges count as inside). The crop is clamped first.
std::optional<QPointF> pointInCrop(QPointF sourcePoint, const CropRegion& crop);

// The pointer at source time t. `events` are all recorded pointer events (moves and clicks);
// `duration` is the end of the trim range. Rings come from the latest click within its effect's
// lifetime and show only inside the crop; the squash reacts to a click anywhere.
CursorFrameState cursorFrameState(const CursorSmoother& smoother, const RecentEventScan<CursorEvent>& events,
                                  const CursorSettings& settings, double t, double duration, const CropRegion& crop);

// Where the shown recording lies on a canvas and how it is posed and zoomed: the three steps that
// take a point of the recording to the canvas.
struct CanvasPlacement {
    QRectF contentRect; // the card before its pose, canvas pixels, origin top left
    QSizeF canvasSize;
    ScreenMotionPose pose;
    ZoomState zoom;
    CropRegion crop;

    // The point the zoom magnifies about: a source-space centre follows the card's pose.
    QPointF zoomCenter() const;
    // A point of the shown recording (fractions of the crop) on the canvas, posed and zoomed.
    QPointF place(QPointF pointInContent) const;
};

// Whether the clip piece behind a run hides the cursor: only a piece of the run's id whose
// hidesCursor is set; gaps, unknown ids and an absent value do not.
bool runHidesCursor(const TimelineMapper::Run& run, std::span<const ClipSegment> segments);
// The same for the run in force at timeline time t: the first run ending after t, else the last.
bool segmentHidesCursor(double t, std::span<const TimelineMapper::Run> runs, std::span<const ClipSegment> segments);

} // namespace pal
