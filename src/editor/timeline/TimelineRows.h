#pragma once
// The rows of the timeline, the same in the header column and in the strip: which exist, in which
// order, how tall each is, what its header shows, and the height of them all. Also the panel's
// height rules and the trim ranges the Camera and Key Sound rows edit within. Plain values; the
// panel lays them out.

#include "project/MediaOverlay.h"
#include "project/RecordingProject.h"
#include "project/TimelineMapper.h"
#include "project/TrimRange.h"
#include "project/Uuid.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace pal::timeline {

enum class RowKind { typing, clip, camera, audio, zoom, shortcuts, keySound, overlay };

struct TimelineRow {
    RowKind kind = RowKind::clip;
    double height = 0;
    std::string symbol;
    std::string title;
    double headerOpacity = 1.0;
    std::optional<Uuid> trackID;  // an audio row's track
    std::size_t overlayIndex = 0; // an overlay row's place among the overlays, front-most first

    bool operator==(const TimelineRow&) const = default;
};

namespace TimelineLayout {

inline constexpr double minPanelHeight = 230;
inline constexpr double maxPanelHeight = 640;
inline constexpr double defaultPanelHeight = 300;
inline constexpr double rulerStripHeight = 20;
inline constexpr double clipTrackHeight = 50;
inline constexpr double editTrackHeight = 45;
inline constexpr double gutterWidth = 98;
inline constexpr double gutterGap = 10;
inline constexpr double trailingGap = 8;
inline constexpr double rowSpacing = 7;
inline constexpr double labelInset = 14;
inline constexpr double resizeHandleHeight = 8;
// The track area's insets around the header column and the strip.
inline constexpr double trackAreaSideInset = 12;
inline constexpr double trackAreaTopInset = 4;
inline constexpr double trackAreaBottomInset = 12;

// The panel's height: its stored height, held to minPanelHeight ... min(maxPanelHeight, the most the
// window leaves).
double shownPanelHeight(double panelHeight, double maximumPanelHeight);
// The stored height while the resize handle is dragged dy down from where the drag began.
double resizedPanelHeight(double startHeight, double dy, double maximumPanelHeight);
// The strip's visible width for the width the track area's content gets: W − gutter − gap, at least 1.
double viewportWidth(double contentWidth);

} // namespace TimelineLayout

// What decides the rows besides the project.
struct RowConditions {
    bool hasCameraPlayer = false; // a camera recording is loaded
    bool hasKeyEvents = false;    // key presses were recorded
    bool showsTypingTrack = false;
};

// Some pending typing suggestion shows on the timeline (the walk stops at the first that does).
bool showsTypingTrack(const RecordingProject& project, const TimelineMapper& screenMapper);
bool showsShortcutsTrack(const RecordingProject& project, bool hasKeyEvents);
bool showsKeySoundTrack(const RecordingProject& project, bool hasKeyEvents);
bool showsCameraTrack(const RecordingProject& project, bool hasCameraPlayer);

// The rows top to bottom: Typing, Clip, Camera, one per detached audio track, Zoom, Shortcuts, Key
// Sound, one per overlay.
std::vector<TimelineRow> timelineRows(const RecordingProject& project, const RowConditions& conditions);
// The rows' heights with rowSpacing between them (none above the first or below the last).
double lanesHeight(const std::vector<TimelineRow>& rows);

// Front-most first: higher zIndex first, equal ones by descending id text; stable otherwise.
std::vector<MediaOverlay> sortOverlaysFrontToBack(std::vector<MediaOverlay> overlays);

// The Camera row edits within the source the Clip row shows once the camera has pieces of its own;
// before that, and without content, within the project's trim range.
TrimRange cameraTrimRange(const RecordingProject& project, const TimelineMapper& screenMapper);
// The Key Sound row edits within the source the Clip row shows, or the trim range without content.
TrimRange keySoundTrimRange(const RecordingProject& project, const TimelineMapper& screenMapper);

} // namespace pal::timeline
