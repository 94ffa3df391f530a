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

bool isExcluded(std::span<const std::string> excluded, const std::string& owner)
{
    return std::find(excluded.begin(), excluded.end(), owner) != excluded.end();
}

} // namespace

std::string pieceOwnerID(TimelinePieceMenu::Kind kind, const Uuid& pieceID)
{
    return std::string(prefixOf(kind)) + pieceID.toString();
}

std::string implicitPieceOwnerID(TimelinePieceMenu::Kind kind, std::size_t runIndex)
{
    return std::string(prefixOf(kind)) + "implicit:" + std::to_string(runIndex);
}

std::string audioClipOwnerID(const Uuid& trackID, const Uuid& clipID)
{
    return "audio:" + trackID.toString() + ":" + clipID.toString();
}

std::string overlayOwnerID(const Uuid& overlayID)
{
    return "overlay:" + overlayID.toString();
}

std::string zoomOwnerID(const Uuid& zoomID)
{
    return "zoom:" + zoomID.toString();
}

double clampedToBounds(double value, double lower, double upper)
{
    return std::min(std::max(std::isnan(value) ? lower : value, lower), upper);
}

SnappedMove snappedMove(double start, double end, double lowerBound, double upperBound,
                        const TimelineGeometry& geometry, double threshold,
                        std::span<const TimelineSmartGuideTarget> targets, std::span<const std::string> excludedOwnerIDs)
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
        for (const auto& target : targets) {
            if (!excludedOwnerIDs.empty() && isExcluded(excludedOwnerIDs, target.ownerID))
                continue;
            const double d = geometry.distance(target.time, edge);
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
                        std::span<const std::string> excludedOwnerIDs)
{
    const double clamped = clampedToBounds(value, lowerBound, upperBound);
    if (targets.empty())
        return {clamped, std::nullopt};
    const TimelineSmartGuideTarget* best = nullptr;
    double bestDistance = 0;
    for (const auto& target : targets) {
        if (!excludedOwnerIDs.empty() && isExcluded(excludedOwnerIDs, target.ownerID))
            continue;
        const double d = geometry.distance(target.time, clamped);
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
