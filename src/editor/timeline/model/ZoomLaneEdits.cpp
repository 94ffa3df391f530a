#include "editor/timeline/model/ZoomLaneEdits.h"

#include "editor/timeline/model/TimelineSnapTargets.h"

#include <algorithm>
#include <cmath>

namespace pal::timeline::zoomlane {
namespace {

ZoomEvent newZoom(double start, double peak, double end, std::optional<double> hold)
{
    ZoomEvent zoom;
    zoom.id = Uuid::random();
    zoom.start = start;
    zoom.peak = peak;
    zoom.end = end;
    zoom.scale = 2.0;
    zoom.centerX = 0.5;
    zoom.centerY = 0.5;
    zoom.isAutomatic = false;
    zoom.trackingMode = ZoomTrackingMode::threshold;
    zoom.holdDuration = hold;
    zoom.motionBlurIntensity = 0.2;
    return zoom;
}

std::optional<AddedZoom> appending(const RecordingProject& project, const TimelineMapper& screenMapper,
                                   const ZoomEvent& timelineZoom)
{
    const std::optional<ZoomEvent> stored = storedZoom(timelineZoom, screenMapper);
    if (!stored)
        return std::nullopt;
    RecordingProject out = project;
    out.zoomEvents.edit().push_back(*stored);
    return AddedZoom{std::move(out), stored->id};
}

} // namespace

std::optional<FreeStretch> freeZoomGap(double t, std::span<const ZoomEvent> timelineZooms, double timelineDuration)
{
    if (timelineZooms.empty()) {
        if (timelineDuration > 0)
            return FreeStretch{0, timelineDuration};
        return std::nullopt;
    }
    double lower = 0;
    double upper = timelineDuration;
    for (const ZoomEvent& zoom : timelineZooms) {
        if (zoom.start <= t && zoom.end > t)
            return std::nullopt;
        if (zoom.end <= t)
            lower = std::max(lower, zoom.end);
        if (zoom.start > t)
            upper = std::min(upper, zoom.start);
    }
    if (lower < upper)
        return FreeStretch{lower, upper};
    return std::nullopt;
}

std::optional<ZoomEvent> storedZoom(const ZoomEvent& timelineZoom, const TimelineMapper& screenMapper)
{
    const auto source = [&](double t) { return screenMapper.clampedSourceTime(t); };
    ZoomEvent out = timelineZoom;
    out.start = source(timelineZoom.start);
    out.peak = source(timelineZoom.peak);
    out.end = source(timelineZoom.end);
    // Written so that a NaN anywhere refuses the zoom too.
    if (!(out.start <= out.peak && out.peak <= out.end))
        return std::nullopt;
    if (const std::optional<double> hold = timelineZoom.holdDuration)
        out.holdDuration =
            std::max(0.0, source(timelineZoom.peak + *hold / 2) - source(timelineZoom.peak - *hold / 2));
    return out;
}

std::optional<ZoomEvent> duplicatePlacement(const ZoomEvent& timelineZoom, std::span<const ZoomEvent> timelineZooms,
                                            double timelineDuration)
{
    const double length = timelineZoom.end - timelineZoom.start;
    if (!(length > minimumDuplicatedSeconds))
        return std::nullopt;
    for (const double candidate : {timelineZoom.end, timelineZoom.start - length}) {
        if (!(candidate >= 0))
            continue;
        const auto free = freeZoomGap(candidate + length / 2, timelineZooms, timelineDuration);
        if (!free || free->upper - free->lower < length)
            continue;
        const double newStart = std::min(std::max(candidate, free->lower), free->upper - length);
        const double shift = newStart - timelineZoom.start;
        ZoomEvent copy = timelineZoom;
        copy.id = Uuid::random();
        copy.start += shift;
        copy.peak += shift;
        copy.end += shift;
        return copy;
    }
    return std::nullopt;
}

double draftTime(double x, const TimelineGeometry& geometry)
{
    const double t = geometry.timeForX(x);
    if (std::isnan(t))
        return geometry.origin;
    return std::clamp(t, geometry.origin, geometry.origin + geometry.duration);
}

std::optional<AddedZoom> addingZoomAtPlayhead(const RecordingProject& project, const TimelineMapper& screenMapper,
                                              double playhead)
{
    const double duration = screenMapper.timelineDuration();
    const std::vector<ZoomEvent> zooms = timelineZoomEvents(project.zoomEvents, screenMapper);
    const auto free = freeZoomGap(playhead, zooms, duration);
    if (!free)
        return std::nullopt;
    const double start = std::max(playhead - playheadZoomHalfSeconds, free->lower);
    const double end = std::min(playhead + playheadZoomHalfSeconds, free->upper);
    if (!(end - start > minimumNewZoomSeconds))
        return std::nullopt;
    return appending(project, screenMapper, newZoom(start, playhead, end, std::nullopt));
}

std::optional<AddedZoom> addingDrawnZoom(const RecordingProject& project, const TimelineMapper& screenMapper, double a,
                                         double b)
{
    const double duration = screenMapper.timelineDuration();
    double lo = std::max(0.0, std::min(a, b));
    double hi = std::min(std::max(a, b), duration);
    if (!(hi - lo > minimumNewZoomSeconds))
        return std::nullopt;
    const std::vector<ZoomEvent> zooms = timelineZoomEvents(project.zoomEvents, screenMapper);
    const auto free = freeZoomGap((lo + hi) / 2, zooms, duration);
    if (!free)
        return std::nullopt;
    lo = std::max(lo, free->lower);
    hi = std::min(hi, free->upper);
    if (!(hi - lo > minimumNewZoomSeconds))
        return std::nullopt;
    const ZoomEvent zoom = newZoom(std::max(lo - drawnRampSeconds, free->lower), (lo + hi) / 2,
                                   std::min(hi + drawnRampSeconds, free->upper), hi - lo);
    return appending(project, screenMapper, zoom);
}

std::optional<AddedZoom> duplicatingZoom(const RecordingProject& project, const TimelineMapper& screenMapper,
                                         const ZoomEvent& timelineZoom)
{
    const std::vector<ZoomEvent> zooms = timelineZoomEvents(project.zoomEvents, screenMapper);
    const auto copy = duplicatePlacement(timelineZoom, zooms, screenMapper.timelineDuration());
    if (!copy)
        return std::nullopt;
    return appending(project, screenMapper, *copy);
}

std::optional<RecordingProject> updatingZoom(const RecordingProject& project, const TimelineMapper& screenMapper,
                                             const ZoomEvent& editedTimelineZoom)
{
    const std::optional<ZoomEvent> stored = storedZoom(editedTimelineZoom, screenMapper);
    if (!stored)
        return std::nullopt;
    const auto& zooms = project.zoomEvents.items();
    const auto found = std::find_if(zooms.begin(), zooms.end(), [&](const ZoomEvent& z) { return z.id == stored->id; });
    if (found == zooms.end())
        return std::nullopt;
    RecordingProject out = project;
    out.zoomEvents.edit()[std::size_t(found - zooms.begin())] = *stored;
    return out;
}

std::optional<RecordingProject> settingZoomScale(const RecordingProject& project, const Uuid& id, double scale)
{
    const auto& zooms = project.zoomEvents.items();
    const auto found = std::find_if(zooms.begin(), zooms.end(), [&](const ZoomEvent& z) { return z.id == id; });
    if (found == zooms.end())
        return std::nullopt;
    RecordingProject out = project;
    out.zoomEvents.edit()[std::size_t(found - zooms.begin())].scale = scale;
    return out;
}

std::optional<RecordingProject> deletingZoom(const RecordingProject& project, const Uuid& id)
{
    const auto& zooms = project.zoomEvents.items();
    if (std::none_of(zooms.begin(), zooms.end(), [&](const ZoomEvent& z) { return z.id == id; }))
        return std::nullopt;
    RecordingProject out = project;
    std::erase_if(out.zoomEvents.edit(), [&](const ZoomEvent& z) { return z.id == id; });
    return out;
}

std::optional<RecordingProject> deletingAllZooms(const RecordingProject& project)
{
    if (project.zoomEvents.empty())
        return std::nullopt;
    RecordingProject out = project;
    out.zoomEvents = std::vector<ZoomEvent>{};
    return out;
}

} // namespace pal::timeline::zoomlane
