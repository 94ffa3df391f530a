#pragma once
// One block of an audio lane: the drawing of one display piece of an audio clip (its waveform scaled
// by volume, fades and mute, and its badges) and the move drag of a clip whose track lets it move.

#include "editor/timeline/model/ClipBlock.h"
#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "project/AudioTrack.h"

#include <QPointF>

#include <optional>
#include <span>
#include <vector>

namespace pal::timeline {

namespace AudioBlock {

inline constexpr double minimumWidth = 2.0;
inline constexpr double loopBadgeMinimumWidth = 38.0;
inline constexpr double moveDeadZone = 0.5;

// x of the range's lower bound, and the width to its upper bound (at least 2 points).
ClipBlock::Placement placement(double rangeLower, double rangeUpper, const TimelineGeometry& geometry);

// One bar per 2 points (at least one, at most one per peak) of the piece's stretch of the file, as
// loud as the clip plays there (volume, fades and mutes of the clip and the track).
std::vector<BlockBar> waveformBars(const AudioTrack& track, const AudioClip& clip, const AudioClip& waveformClip,
                                   std::span<const float> peaks, double assetDuration, double width, double height);

struct Badges {
    bool muted = false; // the track or the clip is muted
    bool loops = false; // the clip loops and the block is wide enough to say so

    bool operator==(const Badges&) const = default;
};
Badges badges(const AudioTrack& track, const AudioClip& clip, double width);

} // namespace AudioBlock

// A move drag of an audio block: every step selects the clip; a movable clip follows the pointer
// between its neighbours (and within the timeline), snapped against the whole timeline.
class AudioBlockDrag {
public:
    struct Bounds {
        std::optional<double> previousEnd; // the clip before it on the track
        std::optional<double> nextStart;   // the clip after it
        double timelineDuration = 0;       // of the Clip track's mapper
    };
    struct Step {
        std::optional<AudioClip> change; // the clip at its new place (every other field as at the press)
        GuideUpdate guide;
        std::optional<LaneCursor> cursor;
    };
    struct End {
        GuideUpdate guide = GuideUpdate::hide();
        std::optional<LaneCursor> cursor;
    };

    // `clip` as it is when the press begins; every step starts from it.
    AudioBlockDrag(QPointF pressAt, AudioClip clip, Uuid trackID, bool canMove);

    Step moveTo(QPointF at, const Bounds& bounds, const TimelineGeometry& geometry,
                const TimelineSmartGuideContext& guides);
    End finish();

    const AudioClip& original() const { return m_original; }

private:
    QPointF m_pressAt;
    AudioClip m_original;
    Uuid m_trackID;
    bool m_canMove;
    bool m_started = false;
};

} // namespace pal::timeline
