#include "editor/timeline/model/SmartGuides.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline {
namespace {

std::string_view prefixOf(TimelinePieceMenu::Kind kind)
{
    switch (kind) {
    case TimelinePieceMenu::Kind::cameraPiece:
        return "camera:";
    case TimelinePieceMenu::Kind::keySoundPiece:
        return "key-sound:";
    default:
        return "clip:";
    }
}

bool isExcluded(std::span<const SnapOwner> excluded, const SnapOwner& owner)
{
    return std::find(excluded.begin(), excluded.end(), owner) != excluded.end();
}

// The lane whose prefix a piece's owner id carries.
TimelinePieceMenu::Kind prefixLane(TimelinePieceMenu::Kind lane)
{
    return lane == TimelinePieceMenu::Kind::cameraPiece || lane == TimelinePieceMenu::Kind::keySoundPiece
               ? lane
               : TimelinePieceMenu::Kind::clipPiece;
}

template <class... Parts>
std::string joined(const Parts&... parts)
{
    std::string out;
    out.reserve((std::string_view(parts).size() + ...));
    (out.append(parts), ...);
    return out;
}

} // namespace

SnapOwner SnapOwner::piece(TimelinePieceMenu::Kind lane, const Uuid& id)
{
    return of(Kind::piece, id, {}, prefixLane(lane));
}

SnapOwner SnapOwner::implicitPiece(TimelinePieceMenu::Kind lane, std::size_t runIndex)
{
    return of(Kind::implicitPiece, {}, {}, prefixLane(lane), runIndex);
}

std::string SnapOwner::text() const
{
    switch (kind) {
    case Kind::timelineStart:
        return "timeline:start";
    case Kind::timelineEnd:
        return "timeline:end";
    case Kind::playhead:
        return "playhead";
    case Kind::piece:
        return joined(prefixOf(lane), first.toString());
    case Kind::implicitPiece:
        return joined(prefixOf(lane), std::string_view("implicit:"), std::to_string(runIndex));
    case Kind::audioClip:
        return joined(std::string_view("audio:"), first.toString(), std::string_view(":"), second.toString());
    case Kind::overlay:
        return joined(std::string_view("overlay:"), first.toString());
    case Kind::zoom:
        return joined(std::string_view("zoom:"), first.toString());
    }
    return {};
}

double clampedToBounds(double value, double lower, double upper)
{
    return std::min(std::max(std::isnan(value) ? lower : value, lower), upper);
}

SnappedMove snappedMove(double start, double end, double lowerBound, double upperBound,
                        const TimelineGeometry& geometry, double threshold,
                        std::span<const TimelineSmartGuideTarget> targets, std::span<const SnapOwner> excludedOwners)
{
    const double length = end - start >= 0 ? end - start : 0.0;
    const double clampedStart = clampedToBounds(start, lowerBound, upperBound);
    const double clampedEnd = clampedStart + length;
    if (targets.empty())
        return {clampedStart, clampedEnd, std::nullopt};

    bool accepted = false;
    double bestDelta = 0;
    double bestTime = 0;
    double bestDistance = 0;
    for (const double edge : {clampedStart, clampedEnd}) {
        const double edgeX = geometry.xForTime(edge); // the same value geometry.distance computes
        for (const auto& target : targets) {
            if (!excludedOwners.empty() && isExcluded(excludedOwners, target.owner))
                continue;
            const double d = std::abs(geometry.xForTime(target.time) - edgeX);
            if (!(d <= threshold))
                continue;
            const double delta = target.time - edge;
            const double moved = clampedStart + delta;
            if (!(lowerBound <= moved && moved <= upperBound))
                continue;
            if (!accepted || d < bestDistance) {
                accepted = true;
                bestDelta = delta;
                bestTime = target.time;
                bestDistance = d;
            }
        }
    }
    if (!accepted)
        return {clampedStart, clampedEnd, std::nullopt};
    return {clampedStart + bestDelta, clampedEnd + bestDelta, bestTime};
}

SnappedEdge snappedEdge(double value, double lowerBound, double upperBound, const TimelineGeometry& geometry,
                        double threshold, std::span<const TimelineSmartGuideTarget> targets,
                        std::span<const SnapOwner> excludedOwners)
{
    const double clamped = clampedToBounds(value, lowerBound, upperBound);
    if (targets.empty())
        return {clamped, std::nullopt};
    const TimelineSmartGuideTarget* best = nullptr;
    double bestDistance = 0;
    const double valueX = geometry.xForTime(clamped);
    for (const auto& target : targets) {
        if (!excludedOwners.empty() && isExcluded(excludedOwners, target.owner))
            continue;
        const double d = std::abs(geometry.xForTime(target.time) - valueX);
        if (!(d <= threshold))
            continue;
        if (!(lowerBound <= target.time && target.time <= upperBound))
            continue;
        if (!best || d < bestDistance) {
            best = &target;
            bestDistance = d;
        }
    }
    if (!best)
        return {clamped, std::nullopt};
    return {best->time, best->time};
}

} // namespace pal::timeline
