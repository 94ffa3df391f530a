#pragma once
// A zoom region's block on the Zoom row: its profile (ramp in, hold at full zoom, ramp out) drawn
// as a small curve, its label, and the drag that moves or trims it between its neighbours. A trim
// keeps both ramps as long as they were; the hold takes up the change.

#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimedBlock.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "project/ZoomEvent.h"

#include <QPointF>

#include <optional>
#include <string>

namespace pal::timeline {

namespace ZoomBlock {

// The stretch at full zoom and the two ramps around it (a missing or negative hold counts as 0).
struct Profile {
    double holdStart = 0;
    double holdEnd = 0;
    double rampIn = 0;
    double rampOut = 0;

    bool operator==(const Profile&) const = default;
};
Profile profile(const ZoomEvent& zoom);

TimedBlock::Placement placement(const ZoomEvent& zoom, const TimelineGeometry& geometry, double trackHeight);

// x of the two ends of the hold in a block w points wide, kept 4 points inside it.
struct RampPositions {
    double rampInX = 0;
    double rampOutX = 0;

    bool operator==(const RampPositions&) const = default;
};
RampPositions rampPositions(const ZoomEvent& zoom, double width);

// The profile curve in block coordinates (y down): A up to B along a cubic, on to C, down to D.
struct RampGraph {
    QPointF a, b, c, d;
    QPointF rampInControl1, rampInControl2;
    QPointF rampOutControl1, rampOutControl2;

    bool operator==(const RampGraph&) const = default;
};
RampGraph rampGraph(const ZoomEvent& zoom, double width, double height);

std::string label(const ZoomEvent& zoom);  // "2.0×"
std::string symbol(const ZoomEvent& zoom); // by tracking mode

} // namespace ZoomBlock

class ZoomBlockDrag {
public:
    struct Step {
        std::optional<ZoomEvent> change;
        GuideUpdate guide;
    };
    struct End {
        GuideUpdate guide = GuideUpdate::hide();
        LaneCursor cursor = LaneCursor::arrow;
    };

    // The zoom in timeline time; it may not leave [lowerBound, upperBound] (its neighbours).
    ZoomBlockDrag(const ZoomEvent& zoom, const TimelineGeometry& geometry, double lowerBound, double upperBound,
                  double trackHeight, QPointF pressAt);

    TimedBlock::DragKind kind() const { return m_kind; }
    LaneCursor cursor() const { return TimedBlock::dragCursor(m_kind); }

    Step moveTo(QPointF at, const TimelineSmartGuideContext& guides) const;
    End finish() const { return {}; }

private:
    ZoomEvent m_original;
    TimelineGeometry m_geometry;
    double m_lowerBound;
    double m_upperBound;
    QPointF m_pressAt;
    TimedBlock::DragKind m_kind;
};

} // namespace pal::timeline
