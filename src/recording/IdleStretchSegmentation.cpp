#include "recording/IdleStretchSegmentation.h"

#include "project/TimeOrder.h"
#include "project/Uuid.h"

#include <algorithm>
#include <cmath>

namespace pal {

using namespace idle_stretch;

std::vector<TimeInterval> speechIntervals(std::span<const float> rms, double noiseFloor, double speechReference,
                                          double trimStart, double trimEnd)
{
    const double threshold = std::max(std::min(speechReference * 0.45, noiseFloor * 2.5), 0.008);
    std::vector<bool> voiced(rms.size());
    for (std::size_t k = 0; k < rms.size(); ++k)
        voiced[k] = double(rms[k]) >= threshold;

    if (voiced.size() > 2) {
        std::size_t i = 0;
        while (i < voiced.size()) {
            if (voiced[i]) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < voiced.size() && !voiced[j])
                ++j;
            // Only a pause with speech on both sides is bridged.
            if (i > 0 && j < voiced.size() && j - i <= maximumBridgedWindows)
                std::fill(voiced.begin() + std::ptrdiff_t(i), voiced.begin() + std::ptrdiff_t(j), true);
            i = j;
        }
    }

    std::vector<TimeInterval> intervals;
    std::size_t a = 0;
    while (a < voiced.size()) {
        if (!voiced[a]) {
            ++a;
            continue;
        }
        std::size_t b = a;
        while (b < voiced.size() && voiced[b])
            ++b;
        const double start = std::max(double(a) * windowSeconds, trimStart);
        const double end = std::min(double(b) * windowSeconds, trimEnd);
        if (start < end)
            intervals.push_back({start, end});
        a = b;
    }
    return intervals;
}

std::vector<double> activityTimes(std::span<const CursorEvent> cursorEvents, double trimStart, double trimEnd)
{
    std::vector<const CursorEvent*> sorted;
    sorted.reserve(cursorEvents.size());
    for (const CursorEvent& event : cursorEvents)
        sorted.push_back(&event);
    std::ranges::stable_sort(sorted, [](const CursorEvent* a, const CursorEvent* b) {
        return lessNaNLast(a->timestamp, b->timestamp);
    });

    std::vector<double> times;
    double referenceX = 0;
    double referenceY = 0;
    bool firstMove = true;
    for (const CursorEvent* event : sorted) {
        if (!(event->timestamp >= trimStart && event->timestamp < trimEnd))
            continue;
        if (event->event == CursorEventKind::leftClick) {
            times.push_back(event->timestamp);
        } else if (firstMove) {
            // The first move only places the reference.
        } else if (std::hypot(event->x - referenceX, event->y - referenceY) >= activityDistance) {
            times.push_back(event->timestamp);
        } else {
            continue; // a small move keeps the reference where it was
        }
        referenceX = event->x;
        referenceY = event->y;
        firstMove = false;
    }
    return times;
}

std::vector<TimeInterval> idleIntervals(std::span<const double> activityTimes, double trimStart, double trimEnd)
{
    std::vector<TimeInterval> intervals;
    double idleFrom = trimStart + idleDelaySeconds;
    for (const double t : activityTimes) {
        if (idleFrom < t)
            intervals.push_back({idleFrom, t});
        idleFrom = std::max(idleFrom, t + idleDelaySeconds);
    }
    if (idleFrom < trimEnd)
        intervals.push_back({idleFrom, trimEnd});
    return intervals;
}

std::vector<TimeInterval> intersectIntervals(std::span<const TimeInterval> a, std::span<const TimeInterval> b,
                                             double minimumLength)
{
    std::vector<TimeInterval> result;
    for (const TimeInterval& s : a) {
        for (const TimeInterval& i : b) {
            const double lo = std::max(s.start, i.start);
            const double hi = std::min(s.end, i.end);
            if (hi - lo >= minimumLength)
                result.push_back({lo, hi});
        }
    }
    return result;
}

std::vector<TimeInterval> talkingIdleStretches(std::span<const CursorEvent> cursorEvents, std::span<const float> rms,
                                               double noiseFloor, double speechReference, double trimStart,
                                               double trimEnd)
{
    if (!(trimStart < trimEnd) || rms.empty() || cursorEvents.empty())
        return {};
    // Clicks alone say nothing about where the pointer rests.
    if (std::ranges::none_of(cursorEvents, [](const CursorEvent& e) { return e.event == CursorEventKind::move; }))
        return {};
    const auto speech = speechIntervals(rms, noiseFloor, speechReference, trimStart, trimEnd);
    const auto activity = activityTimes(cursorEvents, trimStart, trimEnd);
    const auto idle = idleIntervals(activity, trimStart, trimEnd);
    return intersectIntervals(speech, idle, minimumStretchSeconds);
}

std::optional<ClipSegment> makeCameraPiece(double a, double b, double trimStart, std::span<const TimeInterval> stretches,
                                           const CameraStyle& baseStyle)
{
    if (b - a <= pieceTolerance)
        return std::nullopt;
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceStart = a;
    piece.sourceEnd = b;
    piece.timelineStart = a - trimStart;
    piece.speed = 1.0;
    const double middle = a + (b - a) * 0.5;
    const bool inStretch = std::ranges::any_of(stretches, [&](const TimeInterval& s) {
        return s.start <= middle && middle < s.end;
    });
    if (inStretch) {
        CameraStyle fullScreen = baseStyle;
        fullScreen.isFullScreen = true;
        piece.cameraStyle = fullScreen;
        piece.cameraStyleIsAutomatic = true;
    }
    return piece;
}

std::vector<ClipSegment> segmentIdleStretches(std::span<const CursorEvent> cursorEvents, std::span<const float> rms,
                                              double noiseFloor, double speechReference, const CameraStyle& baseStyle,
                                              double trimStart, double trimEnd)
{
    const auto stretches = talkingIdleStretches(cursorEvents, rms, noiseFloor, speechReference, trimStart, trimEnd);
    if (stretches.empty())
        return {};
    std::vector<double> boundaries{trimStart, trimEnd};
    for (const TimeInterval& s : stretches) {
        boundaries.push_back(s.start);
        boundaries.push_back(s.end);
    }
    std::ranges::sort(boundaries, lessNaNLast);
    boundaries.erase(std::unique(boundaries.begin(), boundaries.end()), boundaries.end());

    std::vector<ClipSegment> pieces;
    for (std::size_t i = 0; i + 1 < boundaries.size(); ++i)
        if (auto piece = makeCameraPiece(boundaries[i], boundaries[i + 1], trimStart, stretches, baseStyle))
            pieces.push_back(std::move(*piece));
    return pieces;
}

} // namespace pal
