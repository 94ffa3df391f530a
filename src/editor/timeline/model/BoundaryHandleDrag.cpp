#include "editor/timeline/model/BoundaryHandleDrag.h"

#include <cmath>

namespace pal::timeline {

BoundaryHandleDrag::BoundaryHandleDrag(double initialValue, const TimelineGeometry& geometry, QPointF pressAt)
    : m_initialValue(initialValue)
    , m_geometry(geometry)
    , m_pressAt(pressAt)
{
}

std::optional<double> BoundaryHandleDrag::moveTo(QPointF at)
{
    if (!m_started) {
        const QPointF moved = at - m_pressAt;
        if (!(std::hypot(moved.x(), moved.y()) >= minimumDistance))
            return std::nullopt;
        m_started = true;
    }
    return m_initialValue + (m_geometry.timeForX(at.x()) - m_geometry.timeForX(m_pressAt.x()));
}

} // namespace pal::timeline
