#pragma once
// A drag of one of a lane's boundary handles, as the view forwards it. The handle is known by its
// place in the lane's list: every step asks the lane for its current handles (the lane lays out
// anew after each write) and hands the dragged time to the one in that place.

#include "editor/timeline/model/BoundaryHandleDrag.h"
#include "editor/timeline/model/LaneTypes.h"

#include <QPointF>

#include <cstddef>

namespace pal::timeline {

// Lane: layout().handles, dragHandle(handle, time), endHandleDrag(handle) and geometry().
template <class Lane, class Handle>
class LaneHandleGesture {
public:
    LaneHandleGesture(Lane& lane, std::size_t handleIndex, const Handle& handle, QPointF pressAt)
        : m_lane(lane)
        , m_handleIndex(handleIndex)
        , m_pressed(handle)
        , m_drag(handle.initialValue, lane.geometry(), pressAt)
    {
    }

    LaneFeedback moveTo(QPointF at)
    {
        const auto value = m_drag.moveTo(at);
        if (!value)
            return {};
        const auto current = m_lane.layout();
        m_lane.dragHandle(m_handleIndex < current.handles.size() ? current.handles[m_handleIndex] : m_pressed, *value);
        return {GuideUpdate::keep(), LaneCursor::resizeLeftRight};
    }

    // A press that never became a drag ends nothing.
    LaneFeedback finish()
    {
        if (!m_drag.hasStarted())
            return {};
        m_lane.endHandleDrag(m_pressed);
        return {GuideUpdate::keep(), LaneCursor::arrow};
    }

private:
    Lane& m_lane;
    std::size_t m_handleIndex;
    Handle m_pressed;
    BoundaryHandleDrag m_drag;
};

} // namespace pal::timeline
