#pragma once
// How far the picture is zoomed at any moment of a project, and about which point: the project's
// zoom regions adapted to the source range its clip pieces use, the region in force at a source
// time, its eased magnification and the centre its tracking mode gives (fixed, the pointer, a
// drawn line, or the threshold mode that glides after the pointer once it leaves a circle).
// Results are pure functions of their arguments; the preview and the export get the same result for
// the same pointer positions. An engine remembers checkpoints of its threshold replays, which makes
// long zooms cheap and never changes a result.

#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "features/zoomcursor/zoom/PointerSource.h"
#include "features/zoomcursor/zoom/ZoomState.h"
#include "project/CursorSettings.h"
#include "project/TimelineMapper.h"
#include "project/ZoomEvent.h"

#include <QPointF>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pal {

// The pointer as the export draws it: the smoother's position with the project's cursor settings,
// the end of the trim range as duration. The smoother and settings must outlive the source.
PointerSource recordedPointer(const CursorSmoother& smoother, const CursorSettings& settings, double trimEnd);

// The key of recordedPointer with the same arguments.
PointerSourceKey recordedPointerKey(const CursorSmoother& smoother, const CursorSettings& settings, double trimEnd);

class ThresholdCheckpointStore;

struct ZoomFrameState {
    ZoomState state;
    ZoomMotionBlurSample blur;

    bool operator==(const ZoomFrameState&) const = default;
};

class ZoomEngine {
public:
    // Pointer samples one threshold evaluation may read.
    static constexpr int thresholdSampleBudget = 2000;
    static constexpr double motionBlurStepSeconds = 1.0 / 60;

    ZoomEngine();
    // Each zoom reaching outside the source range of the mapper's content runs is cut to it, its
    // ramps shortened in proportion when they no longer fit.
    ZoomEngine(std::vector<ZoomEvent> events, const TimelineMapper& mapper);

    const std::vector<ZoomEvent>& events() const { return m_events; }

    // The zoom in force at t (ends included): the latest start wins, the first listed on a tie.
    // Points into events(); null when none.
    const ZoomEvent* activeEvent(double t) const;

    // The state of the preview at t, with the preview's pointer. A threshold zoom's centre is that of
    // a replay from its hold start, however long the zoom; with a key the engine keeps checkpoints of
    // the replay (for this engine and its copies, safe across threads), so that a frame replays at
    // most thresholdSampleBudget samples past the last one, and without one it replays in full.
    ZoomFrameState previewState(double t, const PointerSource& pointer,
                                const std::optional<PointerSourceKey>& key = std::nullopt) const;
    // The state of an exported frame at t, with the recorded pointer as drawn (keyed).
    ZoomFrameState renderState(double t, const CursorSmoother& smoother, const CursorSettings& settings,
                               double trimEnd) const;

    // The eased magnification of one zoom at t with the given centre.
    static ZoomState eventState(const ZoomEvent& event, ZoomCenterSpace space, double t, QPointF center);
    // The state of one zoom at t with the centre of its tracking mode; identity at or outside its ends.
    // A threshold zoom is replayed in full from its hold start.
    static ZoomState trackedEventState(const ZoomEvent& event, double t, const PointerSource& pointer);

    // The centre of a followLine zoom at t: it travels the drawn line once, at constant progress speed.
    static QPointF followLineCenter(const ZoomEvent& event, double t);
    // The threshold mode's centre at t and at t - dt (source space), replayed from the hold start
    // with at most thresholdSampleBudget pointer samples; once they are spent the centre stays where
    // it got to, so a long zoom stops following. The engine's states resume from checkpoints instead.
    static ThresholdCenters thresholdCenters(const ZoomEvent& event, double t, double dt, const PointerSource& pointer);
    // The route the pointer took from t0 to t1, from a to b, simplified with tolerance epsilon and
    // smoothed; the straight line a-b when there is nothing to follow. Each pointer sample spends
    // one unit of budget.
    static std::vector<QPointF> thresholdPath(QPointF a, QPointF b, double t0, double t1, double epsilon,
                                              const PointerSource& pointer, int& budget);
    // Progress along a move: smootherstep for two flat ends, else a cubic with the given end slopes.
    static double thresholdEase(double x, double startSlope, double endSlope);

private:
    ThresholdCenters followedCenters(const ZoomEvent& event, double t, double dt, const PointerSource& pointer,
                                     const std::optional<PointerSourceKey>& key) const;

    std::vector<ZoomEvent> m_events;
    std::shared_ptr<ThresholdCheckpointStore> m_checkpoints;
};

} // namespace pal
