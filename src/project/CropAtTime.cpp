#include "project/CropAtTime.h"

#include "project/ScreenProjection.h"

#include <cmath>

namespace pal {
namespace {

constexpr double cropBlendHalfWidthSeconds = 0.2;

} // namespace

CropRegion effectiveCrop(std::span<const TimelineMapper::Run> runs, double t, const CropForPiece& crop)
{
    if (runs.empty())
        return crop(std::nullopt).clamped();
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const auto& prev = runs[i - 1];
        const auto& next = runs[i];
        if (prev.isGap || next.isGap)
            continue;
        const double cut = prev.timelineEnd;
        if (!(std::abs(next.timelineStart - cut) < touchToleranceSeconds))
            continue;
        // Unlike the pose, the window keeps its width however short the pieces are.
        if (cut - cropBlendHalfWidthSeconds <= t && t <= cut + cropBlendHalfWidthSeconds) {
            const double w = smootherstep((t - (cut - cropBlendHalfWidthSeconds)) / (2 * cropBlendHalfWidthSeconds));
            const CropRegion a = crop(prev.segmentID);
            const CropRegion b = crop(next.segmentID);
            auto mix = [w](double from, double to) { return from + w * (to - from); };
            return CropRegion{mix(a.x, b.x), mix(a.y, b.y), mix(a.width, b.width), mix(a.height, b.height)}.clamped();
        }
    }
    const TimelineMapper::Run* run = &runs.back();
    for (const auto& candidate : runs) {
        if (candidate.timelineEnd > t) {
            run = &candidate;
            break;
        }
    }
    return crop(run->isGap ? std::nullopt : run->segmentID).clamped();
}

} // namespace pal
