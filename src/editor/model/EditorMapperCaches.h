#pragma once
// The editor's three timeline mappers (the Clip, Camera and Key Sound tracks), each kept with the
// signature of the project fields it was built from and built again only when those change. Views
// ask on every redraw and playback on every tick; a request then costs comparing the signature,
// which is immediate while the project's lists are the ones the mapper was built from.
// Main thread only; a returned mapper stays valid until the next request of the same track.

#include "editor/model/TimelineSignatures.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace pal {

class EditorMapperCaches {
public:
    const TimelineMapper& screenMapper(const RecordingProject& project);
    // The screen mapper while the camera follows the Clip track; else the camera's own pieces (or
    // pieces derived from the clip pieces when it has none).
    const TimelineMapper& cameraMapper(const RecordingProject& project);
    const TimelineMapper& keySoundMapper(const RecordingProject& project);

    // Mappers built so far, for checking that a request without an edit builds nothing.
    std::int64_t buildCount() const { return m_builds; }

private:
    // The source range a secondary track's pieces live in: that of the screen's shown pieces, or
    // the trim range when nothing is shown.
    static std::pair<double, double> secondaryRange(const TimelineMapper& screen, const TrimRange& trim);

    std::optional<std::pair<ScreenMapperSignature, TimelineMapper>> m_screen;
    std::optional<std::pair<SecondaryMapperSignature, TimelineMapper>> m_camera;
    std::optional<std::pair<SecondaryMapperSignature, TimelineMapper>> m_keySound;
    std::int64_t m_builds = 0;
};

} // namespace pal
