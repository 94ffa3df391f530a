#pragma once
// A media overlay's block on its row: its label, and the drag that moves it or trims either end,
// snapping to the rest of the timeline. A drag hands back an edited copy of the overlay at every
// step; only its start and length ever change.

#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimedBlock.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "project/MediaOverlay.h"

#include <QPointF>

#include <optional>
#include <string>

namespace pal::timeline {

namespace OverlayBlock {

inline constexpr double minimumDuration = 0.2; // trimming never leaves less

TimedBlock::Placement placement(const MediaOverlay& overlay, const TimelineGeometry& geometry, double trackHeight);

struct Label {
    std::string symbol; // icon name
    std::string title;

    bool operator==(const Label&) const = default;
};
// "video.fill"/"photo.fill" and the length for a media file, else the effect's symbol and name (a
// text overlay's own text).
Label label(const MediaOverlay& overlay);

} // namespace OverlayBlock

class OverlayBlockDrag {
public:
    struct Step {
        std::optional<MediaOverlay> change;
        GuideUpdate guide;
    };
    struct End {
        GuideUpdate guide = GuideUpdate::hide();
        LaneCursor cursor = LaneCursor::arrow;
    };

    // The press selects the overlay; its place on the block fixes the kind for the whole drag.
    // `timelineDuration`: no overlay may end after it.
    OverlayBlockDrag(const MediaOverlay& overlay, const TimelineGeometry& geometry, double timelineDuration,
                     double trackHeight, QPointF pressAt);

    TimedBlock::DragKind kind() const { return m_kind; }
    LaneCursor cursor() const { return TimedBlock::dragCursor(m_kind); }

    Step moveTo(QPointF at, const TimelineSmartGuideContext& guides) const;
    End finish() const { return {}; }

private:
    MediaOverlay m_original;
    TimelineGeometry m_geometry;
    double m_timelineDuration;
    QPointF m_pressAt;
    TimedBlock::DragKind m_kind;
};

} // namespace pal::timeline
