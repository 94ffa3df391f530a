#pragma once
// A drag of a trim or cut handle. It starts once the pointer has moved 2 points from the press and
// reports absolute times: the boundary's time at the press plus the time the pointer covered, so a
// lane can clamp each value as it likes. Positions are in the strip's coordinates.

#include "editor/timeline/model/TimelineGeometry.h"

#include <QPointF>

#include <optional>

namespace pal::timeline {

class BoundaryHandleDrag {
public:
    static constexpr double minimumDistance = 2.0;

    BoundaryHandleDrag(double initialValue, const TimelineGeometry& geometry, QPointF pressAt);

    // The boundary's new time, or nothing while the drag has not started.
    std::optional<double> moveTo(QPointF at);
    bool hasStarted() const { return m_started; }

private:
    double m_initialValue;
    TimelineGeometry m_geometry;
    QPointF m_pressAt;
    bool m_started = false;
};

} // namespace pal::timeline
