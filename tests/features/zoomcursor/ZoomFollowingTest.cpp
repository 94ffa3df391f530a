#include "features/zoomcursor/zoom/ZoomEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace pal::zoom_following_test {
namespace {

// A threshold zoom held from 1 s to 299 s.
ZoomEvent thresholdZoom(double scale = 2)
{
    ZoomEvent e;
    e.start = 0;
    e.peak = 150;
    e.end = 300;
    e.holdDuration = 298;
    e.scale = scale;
    e.centerX = 0.5;
    e.centerY = 0.5;
    e.trackingMode = ZoomTrackingMode::threshold;
    return e;
}

// The pointer rests at `from` and is at `to` from `at` seconds on.
PointerSource jump(QPointF from, QPointF to, double at)
{
    return [=](double t) { return std::optional<QPointF>(t < at ? from : to); };
}

double distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// When the centre first leaves `origin`, searched at 1 ms steps.
double departure(const ZoomEvent& e, const PointerSource& pointer, QPointF origin, double from, double until)
{
    for (double t = from; t < until; t += 0.001) {
        if (distance(ZoomEngine::thresholdCenters(e, t, 0, pointer).current, origin) > 1e-12)
            return t;
    }
    return until;
}

// When the centre first reaches where it is at `until`.
double settled(const ZoomEvent& e, const PointerSource& pointer, double from, double until)
{
    const QPointF last = ZoomEngine::thresholdCenters(e, until, 0, pointer).current;
    for (double t = from; t < until; t += 0.001) {
        if (distance(ZoomEngine::thresholdCenters(e, t, 0, pointer).current, last) < 1e-9)
            return t;
    }
    return until;
}

TEST(FollowLine, TravelsTheLineByProgressAndFallsBackToTheStoredCentre)
{
    ZoomEvent e;
    e.start = 10;
    e.end = 20;
    e.centerX = 0.3;
    e.centerY = 0.7;
    const double nan = std::nan("");
    const struct {
        std::optional<std::vector<ZoomLinePoint>> line;
        double t;
        QPointF center;
    } cases[] = {
        {std::nullopt, 15, {0.3, 0.7}},
        {std::vector<ZoomLinePoint>{{0.1, 0.1, 0}, {0.9, 0.9, 0}}, 15, {0.3, 0.7}},   // no progress range
        {std::vector<ZoomLinePoint>{{0.1, 0.1, 0}, {nan, 0.9, 1}}, 15, {0.3, 0.7}},   // one finite point
        // Midway in time is midway in progress, not the middle point of the list; listed out of order.
        {std::vector<ZoomLinePoint>{{0.9, 0.1, 1}, {0.1, 0.1, 0}, {0.2, 0.1, 0.1}}, 15, {0.2 + 0.7 * 0.4 / 0.9, 0.1}},
        {std::vector<ZoomLinePoint>{{0.1, 0.1, 0.2}, {0.9, 0.5, 0.6}}, 5, {0.1, 0.1}},
        {std::vector<ZoomLinePoint>{{0.1, 0.1, 0.2}, {0.9, 0.5, 0.6}}, 25, {0.9, 0.5}},
        {std::vector<ZoomLinePoint>{{0.1, 0.1, 0.2}, {0.9, 0.5, 0.6}}, 12.5, {0.3, 0.2}},
    };
    for (const auto& c : cases) {
        e.linePoints = c.line;
        const QPointF center = ZoomEngine::followLineCenter(e, c.t);
        EXPECT_NEAR(center.x(), c.center.x(), 1e-12) << c.t;
        EXPECT_NEAR(center.y(), c.center.y(), 1e-12) << c.t;
    }
}

TEST(ThresholdCenters, CircleRadiusFollowsTheScale)
{
    const struct {
        double scale;
        double radius;
    } cases[] = {{2, 0.1375}, {1.5, 0.55 / 3}, {10, 0.03}, {0.5, 0.3}};
    const QPointF start(0.5, 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        const ZoomEvent e = thresholdZoom(c.scale);
        const QPointF inside = start + QPointF(c.radius - 1e-6, 0);
        const QPointF outside = start + QPointF(c.radius + 1e-6, 0);
        EXPECT_EQ(ZoomEngine::thresholdCenters(e, 20, 0, jump(start, inside, 5)).current, start);
        EXPECT_NE(ZoomEngine::thresholdCenters(e, 20, 0, jump(start, outside, 5)).current, start);
    }
}

TEST(ThresholdCenters, StaysPutWhileThePointerStaysInsideOrOnlyHopsOut)
{
    const ZoomEvent e = thresholdZoom();
    const QPointF start(0.4, 0.4);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> wobble(-0.045, 0.045);
    std::vector<QPointF> wander;
    for (int i = 0; i < 3000; ++i)
        wander.push_back(start + QPointF(wobble(rng), wobble(rng)));
    const PointerSource insideCircle = [&](double t) {
        return std::optional<QPointF>(wander[std::size_t(std::clamp(t * 10, 0.0, 2999.0))]);
    };
    // Out by 0.3 for 50 ms in every second, then back.
    const PointerSource hops = [&](double t) {
        const double f = t - std::floor(t);
        return std::optional<QPointF>(f >= 0.5 && f < 0.55 ? start + QPointF(0.3, 0) : start);
    };
    // Out by 0.3 for a quarter second, then at rest 0.1 from where the centre is: no move.
    const PointerSource shortHop = [&](double t) {
        return std::optional<QPointF>(t < 5 ? start : t < 5.25 ? start + QPointF(0.3, 0) : start + QPointF(0.1, 0));
    };
    for (const PointerSource* pointer : {&insideCircle, &hops, &shortHop}) {
        for (double t : {1.5, 5.0, 20.5, 77.7, 250.0}) {
            const ThresholdCenters centers = ZoomEngine::thresholdCenters(e, t, 1.0 / 60, *pointer);
            EXPECT_EQ(centers.current, (*pointer)(1)) << t;
            EXPECT_EQ(centers.previous, centers.current) << t;
        }
    }
}

TEST(ThresholdCenters, MoveDurationsFromRestAndTheTwoSecondCap)
{
    const QPointF start(0.1, 0.5);
    // The pointer leaves at 10.05 s; the scan sees it at 10.1 s, where the move starts.
    const struct {
        double scale;
        double distance;
        double duration;
    } jumps[] = {
        {2, 0.2, 0.8 * std::sqrt(0.4)}, // from rest over 0.2 at scale 2
        {2, 0.6, 0.8 * std::sqrt(1.2)},
        {0.5, 0.31, 0.35},              // a short move is stretched to 0.35 s
    };
    for (const auto& c : jumps) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << " distance " << c.distance);
        const ZoomEvent e = thresholdZoom(c.scale);
        const PointerSource pointer = jump(start, start + QPointF(c.distance, 0), 10.05);
        const double left = departure(e, pointer, start, 9.9, 12);
        EXPECT_NEAR(left, 10.1, 0.0015);
        EXPECT_NEAR(settled(e, pointer, left, 14) - left, c.duration, 0.003);
    }

    const ZoomEvent e = thresholdZoom(2);
    // Jumps out, then glides on for 1.3 s: the move lasts until the pointer settles, longer than
    // the distance alone asks for.
    const PointerSource glide = [&](double t) {
        const double s = std::clamp((t - 10.05) / 1.3, 0.0, 1.0);
        return std::optional<QPointF>(t < 10.05 ? start : start + QPointF(0.2 + 0.4 * s, 0));
    };
    const double left = departure(e, glide, start, 9.9, 12);
    const double took = settled(e, glide, left, 15) - left;
    EXPECT_GT(took, 0.8 * std::sqrt(2 * 0.6) + 0.2);
    EXPECT_LE(took, 2.0);

    // Jumps out, then drifts on and never settles: the move is cut at 2 s and ends where the
    // pointer is then.
    const PointerSource drifting = [&](double t) {
        return std::optional<QPointF>(t < 10.05 ? start : start + QPointF(0.2 + 0.3 * (t - 10.05), 0));
    };
    EXPECT_NEAR(ZoomEngine::thresholdCenters(e, 12.1, 0, drifting).current.x(), drifting(12.1)->x(), 1e-9);
    EXPECT_GT(std::abs(ZoomEngine::thresholdCenters(e, 12.05, 0, drifting).current.x() - drifting(12.1)->x()), 0.001);
}

TEST(ThresholdCenters, NoPointerKeepsTheStoredCentre)
{
    const ZoomEvent e = thresholdZoom();
    const PointerSource none = [](double) { return std::optional<QPointF>(); };
    for (double t : {0.5, 10.0, 299.0})
        EXPECT_EQ(ZoomEngine::thresholdCenters(e, t, 1.0 / 60, none), (ThresholdCenters{{0.5, 0.5}, {0.5, 0.5}}));
}

TEST(ThresholdCenters, TheOutsideSampleThatSpendsTheBudgetStillStartsAMove)
{
    // The hold starts at 1 s and takes the first unit; scan sample k (at 1 + 0.1 k s) takes unit
    // k + 1, so the 1999th, at 200.9 s, takes the last unit, and it is the first one outside.
    const ZoomEvent e = thresholdZoom();
    const QPointF from(0.3, 0.5), to(0.7, 0.5);
    const PointerSource pointer = jump(from, to, 200.85);
    const struct {
        double t;
        QPointF current;
    } cases[] = {
        {200.8, from},
        // Open move, straight line, 2 s long: ease 0.25 * 2 - 0.125 = 0.375 of the way at its middle.
        {201.9, {0.3 + 0.4 * 0.375, 0.5}},
        {203.5, to},
        {299.0, to},
    };
    for (const auto& c : cases) {
        const QPointF centre = ZoomEngine::thresholdCenters(e, c.t, 0, pointer).current;
        EXPECT_NEAR(centre.x(), c.current.x(), 1e-9) << c.t;
        EXPECT_NEAR(centre.y(), c.current.y(), 1e-9) << c.t;
    }
}

// An hour at 60 Hz: every 20 s the pointer glides for half a second to the next of four spots
// and rests there.
const QPointF restSpots[] = {{0.25, 0.3}, {0.7, 0.35}, {0.6, 0.75}, {0.3, 0.7}};

std::vector<CursorEvent> hoppingPointerHour()
{
    std::vector<CursorEvent> samples;
    for (int i = 0; i < 216'000; ++i) {
        const double t = i / 60.0;
        const int hop = int(t / 20);
        const double s = std::clamp((t - hop * 20) / 0.5, 0.0, 1.0);
        const QPointF from = restSpots[(hop + 3) % 4];
        const QPointF to = restSpots[hop % 4];
        const QPointF p = from + (to - from) * (s * s * (3 - 2 * s));
        samples.push_back({t, p.x(), p.y(), CursorType::arrow, CursorEventKind::move});
    }
    return samples;
}

ZoomEvent hourLongThresholdZoom()
{
    ZoomEvent e = thresholdZoom();
    e.start = 0.5;
    e.peak = 1800;
    e.end = 3599.5;
    e.holdDuration = 3598;
    e.motionBlurIntensity = 0.2;
    return e;
}

TEST(ThresholdFollowing, TheCentreStillFollowsTheRestingPointerAnHourIn)
{
    const CursorSmoother smoother(hoppingPointerHour());
    const CursorSettings settings;
    const ZoomEngine engine({hourLongThresholdZoom()}, TimelineMapper());
    // The centre settles where three look-ahead samples agree within this, near the end of a glide.
    const double settleTolerance = 0.25 * 0.1375;
    for (int hop : {3, 40, 120, 170, 176, 179}) {
        SCOPED_TRACE(hop);
        const QPointF spot = restSpots[hop % 4];
        const QPointF before = restSpots[(hop + 3) % 4];
        // Settled on the previous spot just before the hop, on the new one a few seconds after it.
        const ZoomFrameState resting = engine.renderState(hop * 20 - 0.5, smoother, settings, 3600);
        EXPECT_LT(distance(resting.state.center, before), settleTolerance);
        const ZoomFrameState arrived = engine.renderState(hop * 20 + 5, smoother, settings, 3600);
        EXPECT_LT(distance(arrived.state.center, spot), settleTolerance);
        EXPECT_EQ(arrived.blur.previousZoomState.center, arrived.state.center);
        // On the way, and blurred by the move.
        const ZoomFrameState moving = engine.renderState(hop * 20 + 0.5, smoother, settings, 3600);
        EXPECT_GT(distance(moving.state.center, before), 0.05);
        EXPECT_GT(distance(moving.state.center, spot), 0.05);
        EXPECT_GT(distance(moving.state.center, moving.blur.previousZoomState.center), 0);
        // The preview's own pointer function gives the same frames.
        EXPECT_EQ(engine.previewState(hop * 20 + 0.5, recordedPointer(smoother, settings, 3600)), moving);
    }
}

TEST(ThresholdFollowing, FramesReadAtMostTheBudgetAndAgreeInAnyOrderAndOnAnyThread)
{
    const CursorSmoother smoother(hoppingPointerHour());
    const CursorSettings settings;
    const PointerSourceKey key = recordedPointerKey(smoother, settings, 3600);
    std::atomic<long> reads = 0;
    const PointerSource counted = [&](double t) {
        ++reads;
        return smoother.position(t, settings, 3600);
    };
    std::vector<double> times;
    for (double t = 1; t < 3599; t += 7.3)
        times.push_back(t);

    // In order, as an export asks: each frame reads at most the budget, from the first one on.
    const ZoomEngine inOrder({hourLongThresholdZoom()}, TimelineMapper());
    std::vector<ZoomFrameState> expected;
    for (double t : times) {
        reads = 0;
        expected.push_back(inOrder.previewState(t, counted, key));
        EXPECT_LE(reads, ZoomEngine::thresholdSampleBudget) << t;
    }
    // Once the hour has been replayed, any frame does, whatever came before it.
    std::mt19937 rng(4);
    std::vector<std::size_t> shuffled(times.size());
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), rng);
    for (std::size_t i : shuffled) {
        reads = 0;
        EXPECT_EQ(inOrder.previewState(times[i], counted, key), expected[i]) << times[i];
        EXPECT_LE(reads, ZoomEngine::thresholdSampleBudget) << times[i];
    }

    // Backwards from a cold start, with no key, and from four threads at once: the same frames.
    const ZoomEngine backwards({hourLongThresholdZoom()}, TimelineMapper());
    for (std::size_t i = times.size(); i-- > 0;)
        ASSERT_EQ(backwards.renderState(times[i], smoother, settings, 3600), expected[i]) << times[i];
    for (std::size_t i = 0; i < times.size(); i += 41)
        EXPECT_EQ(inOrder.previewState(times[i], recordedPointer(smoother, settings, 3600)), expected[i]);
    const ZoomEngine shared({hourLongThresholdZoom()}, TimelineMapper());
    std::vector<ZoomFrameState> threaded(times.size());
    {
        std::vector<std::jthread> threads;
        for (std::size_t first = 0; first < 4; ++first)
            threads.emplace_back([&, first] {
                for (std::size_t k = first; k < shuffled.size(); k += 4)
                    threaded[shuffled[k]] = shared.renderState(times[shuffled[k]], smoother, settings, 3600);
            });
    }
    EXPECT_EQ(threaded, expected);
}

TEST(ThresholdCenters, HugePointerPositionsGiveFiniteCentres)
{
    const double top = std::numeric_limits<double>::max();
    // Rests at the ends of the double range for 3 s at a time, gliding between them.
    const PointerSource wild = [top](double t) {
        const QPointF spots[] = {{0.5, 0.5}, {top, -top}, {-1e308, 1e308}, {-top, -top}};
        const int k = int(std::floor(t / 3));
        const double s = std::clamp(t - 3 * k, 0.0, 1.0);
        return std::optional<QPointF>(spots[(k + 3) % 4] * (1 - s) + spots[k % 4] * s);
    };
    ZoomEvent e = thresholdZoom();
    e.motionBlurIntensity = 1;
    const ZoomEngine engine({e}, TimelineMapper());
    auto finite = [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (double t = 1.01; t < 30; t += 0.073) {
        const ThresholdCenters centers = ZoomEngine::thresholdCenters(e, t, 1.0 / 60, wild);
        EXPECT_TRUE(finite(centers.current) && finite(centers.previous)) << t;
        const ZoomFrameState frame = engine.previewState(t, wild);
        EXPECT_TRUE(finite(frame.state.center) && finite(frame.blur.previousZoomState.center)) << t;
    }
}

TEST(ThresholdPath, FollowsTheRouteWithinTheBudgetAndFallsBackToAStraightLine)
{
    // An L-shaped route from (0.1, 0.1) over (0.5, 0.1) to (0.5, 0.5) during 0...1 s.
    const PointerSource route = [](double t) {
        const double s = std::clamp(t, 0.0, 1.0);
        return std::optional<QPointF>(s < 0.5 ? QPointF(0.1 + 0.8 * s, 0.1) : QPointF(0.5, 0.1 + 0.8 * (s - 0.5)));
    };
    const QPointF a(0.1, 0.1), b(0.5, 0.5);
    int budget = 100;
    const auto path = ZoomEngine::thresholdPath(a, b, 0, 1, 0.05, route, budget);
    EXPECT_EQ(budget, 100 - 21); // 20 intervals of 0.05 s, 21 samples
    ASSERT_GT(path.size(), 2u);
    EXPECT_EQ(path.front(), a);
    EXPECT_EQ(path.back(), b);
    // The smoothed corner passes near (0.5, 0.1), far from the straight line.
    double nearest = 1;
    for (const QPointF& p : path)
        nearest = std::min(nearest, distance(p, QPointF(0.5, 0.1)));
    EXPECT_LT(nearest, 0.15);

    const struct {
        double t0, t1;
        int budget;
        int left;
    } straight[] = {{1, 1, 100, 100}, {1, 0, 100, 100}, {0, 1, 0, 0}, {0, 1, 2, 0}};
    for (const auto& c : straight) {
        int left = c.budget;
        EXPECT_EQ(ZoomEngine::thresholdPath(a, b, c.t0, c.t1, 0.05, route, left), (std::vector<QPointF>{a, b}));
        EXPECT_EQ(left, c.left);
    }
    // A route within the tolerance of the straight line is the straight line.
    int plenty = 100;
    EXPECT_EQ(ZoomEngine::thresholdPath(a, b, 0, 1, 0.5, route, plenty), (std::vector<QPointF>{a, b}));
}

TEST(ThresholdEase, SmootherstepForFlatEndsAndHermiteSlopesOtherwise)
{
    const struct {
        double x, s0, s1, value;
    } cases[] = {{0.5, 0, 0, 0.5}, {0.25, 0, 0, 0.103515625}, {-1, 0, 0, 0}, {2, 0, 0, 1},
                 {0.5, 0, 1, 0.375}, {1, 3, 0, 1}, {0, 3, 1, 0}, {0.5, 2, 1, 0.625}};
    for (const auto& c : cases)
        EXPECT_NEAR(ZoomEngine::thresholdEase(c.x, c.s0, c.s1), c.value, 1e-12) << c.x << " " << c.s0 << " " << c.s1;
    // The start slope shows as the derivative at 0.
    EXPECT_NEAR(ZoomEngine::thresholdEase(1e-7, 2.5, 1) / 1e-7, 2.5, 1e-5);
}

} // namespace
} // namespace pal::zoom_following_test
