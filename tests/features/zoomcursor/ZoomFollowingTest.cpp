#include "features/zoomcursor/zoom/ZoomEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace pal {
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
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " distance " << c.distance);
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

TEST(ThresholdCenters, OneEvaluationReadsAtMostTheBudgetOnAnHourLongPath)
{
    // One hour at 60 Hz: the pointer glides to a new random place every 2.5 s, with short rests.
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CursorEvent> samples;
    QPointF from(0.5, 0.5), to(0.5, 0.5);
    for (int i = 0; i < 216'000; ++i) {
        const int phase = i % 150;
        if (phase == 0) {
            from = to;
            to = QPointF(unit(rng), unit(rng));
        }
        const double s = std::min(phase / 60.0, 1.0);
        const QPointF p = from + (to - from) * (s * s * (3 - 2 * s));
        samples.push_back({i / 60.0, p.x(), p.y(), CursorType::arrow, CursorEventKind::move});
    }
    const CursorSmoother smoother(samples);
    const CursorSettings settings;
    ZoomEvent e = thresholdZoom();
    e.start = 0.5;
    e.peak = 1800;
    e.end = 3599.5;
    e.holdDuration = 3598;
    e.motionBlurIntensity = 0.2;
    const ZoomEngine engine({e}, TimelineMapper());

    long reads = 0;
    const PointerSource counted = [&](double t) {
        ++reads;
        return smoother.position(t, settings, 3600);
    };
    long most = 0;
    std::vector<QPointF> lateCentres;
    for (double t = 1; t < 3599; t += 7.3) {
        reads = 0;
        const ZoomFrameState state = engine.previewState(t, counted);
        most = std::max(most, reads);
        EXPECT_LE(reads, ZoomEngine::thresholdSampleBudget) << t;
        EXPECT_EQ(state, engine.renderState(t, smoother, settings, 3600)) << t;
        if (t > 1800)
            lateCentres.push_back(state.state.center);
    }
    EXPECT_EQ(most, ZoomEngine::thresholdSampleBudget);
    // Once the budget is spent the centre stays where the replay got to, however the pointer moves.
    for (const QPointF& c : lateCentres)
        EXPECT_EQ(c, lateCentres.front());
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
} // namespace pal
