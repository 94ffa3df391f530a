#pragma once
// The edits of the Zoom row as pure functions of the project: adding a zoom around the playhead,
// drawing one across empty lane, a drag step, the block menu's scale, duplicate, delete and delete
// all. The row works in timeline time; zooms are stored in source time, so every new or edited zoom
// goes back through the Clip track's mapper before it is written. An edit that can't be placed (no
// free stretch, a conversion whose times come out of order, a zoom that is gone) gives nothing.

#include "editor/timeline/model/TimelineGeometry.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"
#include "project/Uuid.h"
#include "project/ZoomEvent.h"

#include <optional>
#include <span>
#include <vector>

namespace pal::timeline::zoomlane {

// A new zoom must be strictly longer than this.
inline constexpr double minimumNewZoomSeconds = 0.15;
// Half the length of a zoom added at the playhead.
inline constexpr double playheadZoomHalfSeconds = 0.5;
// Ramp added before and after a drawn span.
inline constexpr double drawnRampSeconds = 0.35;
// A zoom must be strictly longer than this to be duplicated.
inline constexpr double minimumDuplicatedSeconds = 0.05;
// Pointer travel before a press on empty lane starts drawing.
inline constexpr double drawStartDistance = 4;

struct FreeStretch {
    double lower = 0;
    double upper = 0;

    bool operator==(const FreeStretch&) const = default;
};

// The free stretch of the row around t over zooms in timeline time: nothing when t lies inside a
// zoom (its start included, its end not) or when the stretch is empty.
std::optional<FreeStretch> freeZoomGap(double t, std::span<const ZoomEvent> timelineZooms, double timelineDuration);

// A timeline-time zoom as stored: start, peak and end (and the hold around the peak) through the
// mapper's clamped source time; nothing when they come out of order.
std::optional<ZoomEvent> storedZoom(const ZoomEvent& timelineZoom, const TimelineMapper& screenMapper);

// Where a copy of the zoom goes: right after it when there is room, else right before it.
std::optional<ZoomEvent> duplicatePlacement(const ZoomEvent& timelineZoom, std::span<const ZoomEvent> timelineZooms,
                                            double timelineDuration);

// The time under a point of the strip while drawing, held to the strip's span.
double draftTime(double x, const TimelineGeometry& geometry);

// The result of an edit that adds a zoom: the project to write and the new zoom's id.
struct AddedZoom {
    RecordingProject project;
    Uuid id;
};

// A zoom of a second centred on the playhead, cut to the free stretch around it.
std::optional<AddedZoom> addingZoomAtPlayhead(const RecordingProject& project, const TimelineMapper& screenMapper,
                                              double playhead);
// A zoom over the span drawn from a to b (either way round), held at full zoom over the span with
// ramps around it, all within the free stretch around the span's middle.
std::optional<AddedZoom> addingDrawnZoom(const RecordingProject& project, const TimelineMapper& screenMapper, double a,
                                         double b);
// A copy of the zoom (timeline time) next to it, with a new id.
std::optional<AddedZoom> duplicatingZoom(const RecordingProject& project, const TimelineMapper& screenMapper,
                                         const ZoomEvent& timelineZoom);

// A drag step: the stored zoom with the edited zoom's id replaced by its stored form.
std::optional<RecordingProject> updatingZoom(const RecordingProject& project, const TimelineMapper& screenMapper,
                                             const ZoomEvent& editedTimelineZoom);
std::optional<RecordingProject> settingZoomScale(const RecordingProject& project, const Uuid& id, double scale);
std::optional<RecordingProject> deletingZoom(const RecordingProject& project, const Uuid& id);
// Nothing when there are no zooms.
std::optional<RecordingProject> deletingAllZooms(const RecordingProject& project);

} // namespace pal::timeline::zoomlane
