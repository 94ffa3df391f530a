#pragma once
// One block of a clip-piece lane (Clip, Camera, Key Sound): where it sits, what it shows (waveform
// of the piece's source stretch, recorded clicks, key presses, badges) and how a drag moves it.
// Waveform, click and key times are source times compared with the run's source range; only the
// block's place uses timeline times.

#include "editor/timeline/model/LaneTypes.h"
#include "editor/timeline/model/SmartGuides.h"
#include "editor/timeline/model/TimelineGeometry.h"
#include "project/TimelineMapper.h"

#include <QPointF>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pal::timeline {

// A loudness factor at a source time (used clamped to 0...1).
using LevelScale = std::function<double(double sourceTime)>;

// A rounded bar in the block's own coordinates.
struct BlockBar {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    bool operator==(const BlockBar&) const = default;
};

namespace ClipBlock {

inline constexpr double minimumWidth = 2.0;
inline constexpr double cornerRadius = 8.0;
inline constexpr double badgeMinimumBlockWidth = 30.0; // badges only on wider blocks
inline constexpr double moveDeadZone = 0.5;            // horizontal points before a drag moves

struct Placement {
    double x = 0;     // start x in the strip
    double width = 0; // never below minimumWidth

    bool operator==(const Placement&) const = default;
};
Placement placement(const TimelineMapper::Run& run, const TimelineGeometry& geometry);

// The peaks [lo, hi) of a waveform spread over sourceDuration that the run's source stretch shows.
struct PeakRange {
    std::size_t lo = 0;
    std::size_t hi = 0;

    std::size_t count() const { return hi - lo; }
    bool operator==(const PeakRange&) const = default;
};
PeakRange waveformPeakRange(const TimelineMapper::Run& run, std::size_t peakCount, double sourceDuration);

// The waveform bars of the block that fall in [visibleFrom, visibleTo] (block coordinates): one bar
// per peak, or, where peaks are denser than device pixels, one bar per pixel column with the highest
// peak in it (scaled by the level at the column's first peak). Nothing for an empty waveform or a
// non-positive source duration.
std::vector<BlockBar> waveformBars(const TimelineMapper::Run& run, double blockWidth, double trackHeight,
                                   std::span<const float> peaks, double sourceDuration, const LevelScale& level,
                                   double devicePixelRatio, double visibleFrom, double visibleTo);

// Centres of the click markers (4 x 4 circles) of clicks in [sourceStart, sourceEnd).
std::vector<QPointF> clickMarkers(const TimelineMapper::Run& run, double blockWidth, double trackHeight,
                                  std::span<const double> clickTimes);

// Bars of the key presses in [sourceStart, sourceEnd), each of a fixed pseudo-random height.
std::vector<BlockBar> keyBars(const TimelineMapper::Run& run, double blockWidth, double trackHeight,
                              std::span<const double> keyTimes, const LevelScale& level);

// The badge row at the block's top-left corner, when it shows one.
struct Badges {
    std::optional<std::string> speed; // "%.2g×" when the speed is not exactly 1
    bool hidesCursor = false;
    bool hasScreenMotion = false;

    bool operator==(const Badges&) const = default;
};
std::optional<Badges> badges(double speed, bool hidesCursor, bool hasScreenMotion, double blockWidth);

} // namespace ClipBlock

// A move drag of a clip block, from the press on. Each step selects the piece; a movable piece with
// an id then moves to its start at the drag's beginning plus the time covered, kept on the timeline
// and snapped.
class ClipBlockDrag {
public:
    // What the block shows at the time of a step (the lane lays out again after each write).
    struct Block {
        std::optional<Uuid> segmentID; // of the whole run
        double moveOrigin = 0;         // the piece's timeline start
        double moveDuration = 0;       // the piece's timeline length
        std::optional<SnapOwner> owner;
    };
    struct Step {
        std::optional<double> moveTo; // the piece's new timeline start
        GuideUpdate guide;
        std::optional<LaneCursor> cursor;
    };
    struct End {
        GuideUpdate guide = GuideUpdate::hide();
        std::optional<LaneCursor> cursor;
    };

    ClipBlockDrag(QPointF pressAt, bool canMove);

    Step moveTo(QPointF at, const Block& block, const TimelineGeometry& geometry,
                const TimelineSmartGuideContext& guides);
    End finish();

private:
    QPointF m_pressAt;
    bool m_canMove;
    std::optional<double> m_originalStart;
};

} // namespace pal::timeline
