#pragma once
// The snapping targets of the whole timeline, built once per project revision: its start and end,
// the playhead, and both edges of every block that a lane can drag (clip, camera and key-sound
// pieces, zooms, overlays, clips of detached audio tracks), each under its owner id. Also the
// project's zooms moved into timeline time, which the Zoom row shows.

#include "editor/timeline/model/LaneMedia.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"
#include "project/ZoomEvent.h"

#include <memory>
#include <vector>

namespace pal::timeline {

// The length the timeline lays out: the Clip track's, never below 0.01 s.
double timelineLayoutDuration(const TimelineMapper& screenMapper);

// The zooms cut to the source the Clip track shows and mapped to timeline time; a zoom whose mapped
// start, peak and end are out of order is left out.
std::vector<ZoomEvent> timelineZoomEvents(const std::vector<ZoomEvent>& events, const TimelineMapper& screenMapper);

class TimelineSnapTargets {
public:
    struct Sources {
        const RecordingProject& project;
        const TimelineMapper& screenMapper;
        // Null while no camera recording is loaded.
        const TimelineMapper* cameraMapper = nullptr;
        const TimelineMapper* keySoundMapper = nullptr;
        bool hasKeyPresses = false;
        const LaneMedia& media;
        double playhead = 0;
    };

    TimelineSnapTargets();
    static TimelineSnapTargets build(const Sources& sources);

    const std::shared_ptr<const std::vector<TimelineSmartGuideTarget>>& targets() const { return m_shared; }
    const std::vector<ZoomEvent>& zoomEvents() const { return m_zoomEvents; }
    // Moves the playhead's target; the targets already handed out follow.
    void setPlayhead(double time);
    TimelineSmartGuideContext context(const TimelineGeometry& geometry) const { return {m_shared, geometry}; }

private:
    std::shared_ptr<std::vector<TimelineSmartGuideTarget>> m_targets;
    std::shared_ptr<const std::vector<TimelineSmartGuideTarget>> m_shared;
    std::vector<ZoomEvent> m_zoomEvents;
};

} // namespace pal::timeline
