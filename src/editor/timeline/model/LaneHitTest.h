#pragma once
// What lies under a point of a lane, top-most first: the cut overlay, a handle (later ones drawn
// above earlier ones), a block, a gap affordance, or the lane's background.

#include <QPointF>

#include <cmath>
#include <cstddef>

namespace pal::timeline {

struct LaneHit {
    enum class Kind { nothing, cutTool, handle, block, gap, background };
    Kind kind = Kind::nothing;
    std::size_t index = 0;

    bool operator==(const LaneHit&) const = default;
};

// Within half a handle's hit width of its centre.
template <class Handles>
bool isOverHandle(double x, const Handles& handles)
{
    for (const auto& h : handles) {
        if (std::abs(x - h.x) <= h.hitWidth * 0.5)
            return true;
    }
    return false;
}

// Layout: handles (x, hitWidth), blocks (placement.x, placement.width) and, where the lane has
// them, gaps (x, width).
template <class Layout>
LaneHit laneHitTest(QPointF at, double trackHeight, bool cutToolActive, const Layout& layout)
{
    if (!(at.y() >= 0 && at.y() <= trackHeight))
        return {};
    if (cutToolActive)
        return {LaneHit::Kind::cutTool, 0};
    for (std::size_t k = layout.handles.size(); k-- > 0;) {
        if (std::abs(at.x() - layout.handles[k].x) <= layout.handles[k].hitWidth * 0.5)
            return {LaneHit::Kind::handle, k};
    }
    for (std::size_t k = layout.blocks.size(); k-- > 0;) {
        const auto& p = layout.blocks[k].placement;
        if (at.x() >= p.x && at.x() <= p.x + p.width)
            return {LaneHit::Kind::block, k};
    }
    if constexpr (requires { layout.gaps; }) {
        for (std::size_t k = layout.gaps.size(); k-- > 0;) {
            const auto& g = layout.gaps[k];
            if (at.x() >= g.x && at.x() <= g.x + g.width)
                return {LaneHit::Kind::gap, k};
        }
    }
    return {LaneHit::Kind::background, 0};
}

} // namespace pal::timeline
