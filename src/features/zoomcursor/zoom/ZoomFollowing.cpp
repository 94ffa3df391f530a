// The centres of the followLine and threshold tracking modes.

#include "features/zoomcursor/zoom/ThresholdCheckpoints.h"
#include "features/zoomcursor/zoom/ZoomEngine.h"
#include "features/zoomcursor/zoom/ZoomLinePath.h"
#include "project/ScreenProjection.h"

#include <algorithm>
#include <cmath>

namespace pal {
namespace {

constexpr double scanStepSeconds = 0.1; // also the delay of the confirming sample
constexpr double settleWindowSeconds = 2.0;
constexpr double settleStepSeconds = 7.0 / 60;
constexpr double lookAheadSeconds[] = {0, 0.175, 0.35};
constexpr double maximumMoveSeconds = 2.0;
constexpr double minimumMoveFromRestSeconds = 0.35;
constexpr double pathSampleSeconds = 0.05;
constexpr int maximumPathIntervals = 24;
constexpr double openMoveSlopeCap = 2.8284271247461903; // sqrt(8)
constexpr double settledMoveSlopeCap = 3;

// Called for every pointer sample of a replay; the plain root is much cheaper than hypot.
double distance(QPointF a, QPointF b)
{
    const double dx = a.x() - b.x();
    const double dy = a.y() - b.y();
    return std::sqrt(dx * dx + dy * dy);
}

// About 55 % of half the visible width at full zoom.
double thresholdRadius(double scale)
{
    if (!(scale > 0))
        return 0.03;
    return std::clamp(0.5 / scale * 0.55, 0.03, 0.3);
}

// Replays stay within this many samples of a checkpoint: past the last one kept a frame reads at
// most this, plus one step and the route of the move under way.
constexpr std::int64_t checkpointSpacingReads = 250;

// The pointer held within the coordinate limit, so that no distance, mean or speed of a replay
// overflows however far out a position lies.
std::optional<QPointF> limitedPointer(const PointerSource& pointer, double t)
{
    std::optional<QPointF> p = pointer(t);
    if (p)
        *p = {std::clamp(p->x(), -cursorCoordinateLimit, cursorCoordinateLimit),
              std::clamp(p->y(), -cursorCoordinateLimit, cursorCoordinateLimit)};
    return p;
}

// Reads the pointer while budget remains; a spent budget reads as no position.
class BudgetedPointer {
public:
    BudgetedPointer(const PointerSource& pointer, std::int64_t reads) : m_pointer(pointer), m_reads(reads) {}

    std::optional<QPointF> operator()(double t)
    {
        if (m_budget <= 0)
            return std::nullopt;
        --m_budget;
        ++m_reads;
        return limitedPointer(m_pointer, t);
    }
    bool spent() const { return m_budget <= 0; }
    int& budget() { return m_budget; }
    std::int64_t reads() const { return m_reads; }
    void renew() { m_budget = ZoomEngine::thresholdSampleBudget; }

private:
    const PointerSource& m_pointer;
    int m_budget = ZoomEngine::thresholdSampleBudget;
    std::int64_t m_reads = 0; // since the hold start
};

// Keeps the state between two steps whenever it lies checkpointSpacingReads past the last one kept;
// the budget starts afresh there, as it does for a replay resumed from it.
class CheckpointRecorder {
public:
    explicit CheckpointRecorder(std::int64_t lastReads) : m_lastReads(lastReads) {}

    void offer(const ThresholdReplayState& state, BudgetedPointer& read)
    {
        if (state.reads - m_lastReads < checkpointSpacingReads)
            return;
        m_states.push_back(state);
        m_lastReads = state.reads;
        read.renew();
    }
    std::span<const ThresholdReplayState> states() const { return m_states; }

private:
    std::int64_t m_lastReads;
    std::vector<ThresholdReplayState> m_states;
};

struct Move {
    double start = 0;       // m: when the pointer left, or when the previous open move ended
    double pointerEnd = 0;  // e: when the pointer settled, or the end of the window
    QPointF target;
    bool open = false;      // the pointer had not settled by the end of the window
};

// Steps 4-5: where the pointer comes to rest after m, searched over the settle window.
Move settleSearch(BudgetedPointer& read, double m, QPointF c, double tolerance)
{
    std::optional<QPointF> lastLookAhead;
    for (double u = m; u < m + settleWindowSeconds && !read.spent(); u += settleStepSeconds) {
        const auto a = read(u + lookAheadSeconds[0]);
        const auto b = read(u + lookAheadSeconds[1]);
        const auto c3 = read(u + lookAheadSeconds[2]);
        if (!a || !b || !c3)
            continue;
        const QPointF mean = (*a + *b + *c3) / 3;
        const double spread = std::max({distance(*a, mean), distance(*b, mean), distance(*c3, mean)});
        if (spread <= tolerance)
            return {m, u, mean, false};
        lastLookAhead = c3;
    }
    const auto atWindowEnd = read(m + settleWindowSeconds);
    return {m, m + settleWindowSeconds, atWindowEnd.value_or(lastLookAhead.value_or(c)), true};
}

} // namespace

QPointF ZoomEngine::followLineCenter(const ZoomEvent& event, double t)
{
    const QPointF stored(event.centerX, event.centerY);
    if (!(event.start < event.end) || !event.linePoints)
        return stored;
    std::vector<ZoomLinePoint> line;
    for (const ZoomLinePoint& p : *event.linePoints) {
        if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.progress))
            line.push_back(p);
    }
    if (line.size() < 2)
        return stored;
    std::stable_sort(line.begin(), line.end(),
                     [](const ZoomLinePoint& a, const ZoomLinePoint& b) { return a.progress < b.progress; });
    const double first = line.front().progress;
    const double last = line.back().progress;
    if (!(first < last))
        return stored;
    const double u = std::clamp((t - event.start) / (event.end - event.start), 0.0, 1.0);
    const double q = first + u * (last - first);
    if (!(q > first))
        return {line.front().x, line.front().y};
    if (q >= last)
        return {line.back().x, line.back().y};
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (q <= line[i].progress) {
            const ZoomLinePoint& a = line[i - 1];
            const ZoomLinePoint& b = line[i];
            const double span = b.progress - a.progress;
            if (!(span > 0))
                return {b.x, b.y};
            const double s = (q - a.progress) / span;
            return {a.x + (b.x - a.x) * s, a.y + (b.y - a.y) * s};
        }
    }
    return {line.back().x, line.back().y};
}

double ZoomEngine::thresholdEase(double x, double startSlope, double endSlope)
{
    const double u = std::isnan(x) ? 0 : std::clamp(x, 0.0, 1.0);
    if (startSlope == 0 && endSlope == 0)
        return smootherstep(u);
    return startSlope * u + (3 - 2 * startSlope - endSlope) * u * u + (startSlope + endSlope - 2) * u * u * u;
}

std::vector<QPointF> ZoomEngine::thresholdPath(QPointF a, QPointF b, double t0, double t1, double epsilon,
                                               const PointerSource& pointer, int& budget)
{
    const std::vector<QPointF> straight{a, b};
    if (!(t1 - t0 > 0) || budget < 1)
        return straight;
    const int n = int(std::clamp(std::round((t1 - t0) / pathSampleSeconds), 1.0, double(maximumPathIntervals)));
    std::vector<QPointF> points{a};
    for (int i = 0; i <= n && budget > 0; ++i) {
        --budget;
        if (const auto p = limitedPointer(pointer, t0 + (t1 - t0) * i / n))
            points.push_back(*p);
    }
    points.push_back(b);
    const std::vector<QPointF> kept = ZoomLinePath::douglasPeucker(points, epsilon);
    if (kept.size() < 3)
        return straight;
    return ZoomLinePath::chaikinSmoothed(kept);
}

namespace {

// One step reads at most the two scan samples, the settle window's look-aheads and its end sample.
constexpr int maximumStepReads = 2 + 3 * (int(settleWindowSeconds / settleStepSeconds) + 2) + 1;
static_assert(checkpointSpacingReads + maximumStepReads + maximumPathIntervals + 1 < ZoomEngine::thresholdSampleBudget,
              "a replay resumed from a checkpoint must never spend its budget");

ThresholdReplayState replayStart(const ZoomEvent& event, BudgetedPointer& read)
{
    const double holdStart = std::max(event.start, event.peak - event.effectiveHoldDuration() / 2);
    const QPointF c = read(holdStart).value_or(QPointF(event.centerX, event.centerY));
    return {c, holdStart, true, 0, read.reads()};
}

// The simulation from `from` (whose time is before t) until the centres at t are known. States
// between steps are offered to the recorder, when there is one.
ThresholdCenters replay(const ZoomEvent& event, const ThresholdReplayState& from, double t, double dt,
                        const PointerSource& pointer, BudgetedPointer& read, CheckpointRecorder* recorder)
{
    const double r = thresholdRadius(event.scale);
    const double tolerance = std::max(0.25 * r, 0.02);
    QPointF c = from.center;
    double tau = from.time;
    bool atRest = from.atRest;
    double carriedSpeed = from.carriedSpeed;
    auto betweenSteps = [&] {
        if (recorder)
            recorder->offer({c, tau, atRest, carriedSpeed, read.reads()}, read);
    };

    while (true) {
        Move move;
        bool straightPath = false;
        if (atRest) {
            // Scan until the pointer leaves the circle and is still outside 0.1 s later.
            while (true) {
                if (!(tau < t) || read.spent())
                    return {c, c};
                betweenSteps();
                const double tau1 = std::min(tau + scanStepSeconds, t);
                const auto q = read(tau1);
                if (!q || distance(*q, c) <= r) {
                    tau = tau1;
                    continue;
                }
                if (read.spent()) {
                    // The outside sample took the last unit: move towards where the pointer is
                    // 2 s on, along a straight line. That one position is read beyond the budget.
                    const auto atWindowEnd = limitedPointer(pointer, tau1 + settleWindowSeconds);
                    move = {tau1, tau1 + settleWindowSeconds, atWindowEnd.value_or(c), true};
                    straightPath = true;
                    break;
                }
                const auto q2 = read(tau1 + scanStepSeconds);
                if (!q2 || distance(*q2, c) <= r) {
                    tau = tau1 + scanStepSeconds;
                    continue;
                }
                move = settleSearch(read, tau1, c, tolerance);
                break;
            }
            if (distance(move.target, c) <= r) {
                tau = move.pointerEnd;
                continue;
            }
        } else {
            betweenSteps();
            move = settleSearch(read, tau, c, tolerance);
        }

        const double d = distance(move.target, c);
        double duration = std::max(move.pointerEnd - move.start, 0.8 * std::sqrt(event.scale * d));
        if (atRest)
            duration = std::max(duration, minimumMoveFromRestSeconds);
        duration = std::min(duration, maximumMoveSeconds);
        const double startSpeed = atRest ? 0 : carriedSpeed;

        if (move.start + duration >= t) {
            const std::vector<QPointF> path =
                straightPath ? std::vector<QPointF>{c, move.target}
                             : ZoomEngine::thresholdPath(c, move.target, move.start, move.pointerEnd, r, pointer,
                                                         read.budget());
            const double f = duration > 0 ? (t - move.start) / duration : 1;
            const double f0 = duration > 0 ? (std::max(t - std::max(dt, 0.0), move.start) - move.start) / duration : 1;
            const double pathLength = ZoomLinePath::length(path);
            double s0 = 0;
            if (startSpeed > 0 && duration > 0 && pathLength > 0)
                s0 = std::min(startSpeed * duration / pathLength, move.open ? openMoveSlopeCap : settledMoveSlopeCap);
            const double s1 = move.open ? 1 : 0;
            return {ZoomLinePath::pointAtFraction(path, ZoomEngine::thresholdEase(f, s0, s1)),
                    ZoomLinePath::pointAtFraction(path, ZoomEngine::thresholdEase(f0, s0, s1))};
        }
        c = move.target;
        tau = move.start + duration;
        atRest = !move.open;
        carriedSpeed = move.open && duration > 0 ? d / duration : 0;
        if (read.spent())
            return {c, c};
    }
}

} // namespace

ThresholdCenters ZoomEngine::thresholdCenters(const ZoomEvent& event, double t, double dt, const PointerSource& pointer)
{
    BudgetedPointer read(pointer, 0);
    const ThresholdReplayState start = replayStart(event, read);
    if (!(start.time < t))
        return {start.center, start.center};
    return replay(event, start, t, dt, pointer, read, nullptr);
}

ThresholdCenters thresholdCentersFromCheckpoints(const ZoomEvent& event, double t, double dt,
                                                 const PointerSource& pointer, ThresholdCheckpoints& checkpoints)
{
    std::optional<ThresholdReplayState> from = checkpoints.latestBefore(t);
    BudgetedPointer read(pointer, from ? from->reads : 0);
    if (!from) {
        const ThresholdReplayState start = replayStart(event, read);
        checkpoints.extend({&start, 1});
        if (!(start.time < t))
            return {start.center, start.center};
        from = start;
    }
    CheckpointRecorder recorder(from->reads);
    const ThresholdCenters centers = replay(event, *from, t, dt, pointer, read, &recorder);
    checkpoints.extend(recorder.states());
    return centers;
}

} // namespace pal
