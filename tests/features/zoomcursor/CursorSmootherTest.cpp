#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "support/PointerEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace pal::cursor_smoother_test {
namespace {

using testing::click;
using testing::move;

// 60 Hz samples from `from` to `to` seconds, moving at `speed` fractions per second along x from x0.
void appendRun(std::vector<CursorEvent>& events, double from, double to, double x0, double speed, double y = 0.5)
{
    for (int i = 0; from + i / 60.0 <= to + 1e-9; ++i)
        events.push_back(move(from + i / 60.0, x0 + speed * i / 60.0, y));
}

void expectPoint(std::optional<QPointF> actual, QPointF expected, double tolerance = 1e-12)
{
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->x(), expected.x(), tolerance);
    EXPECT_NEAR(actual->y(), expected.y(), tolerance);
}

TEST(CursorSmoother, ClicksAloneGiveNoPathNoTrailAndNoRest)
{
    const std::vector<CursorEvent> events{click(1, 0.2, 0.2), click(2, 0.3, 0.3)};
    const CursorSmoother smoother(events);
    CursorSettings settings;
    settings.trailLevel = CursorTrailLevel::strong;
    EXPECT_TRUE(smoother.isEmpty());
    EXPECT_FALSE(smoother.position(1.5, settings, 10).has_value());
    EXPECT_FALSE(smoother.smoothedPosition(1.5, CursorSmoothingLevel::slow).has_value());
    EXPECT_TRUE(smoother.trailSamples(1.5, settings, 10).empty());
    EXPECT_EQ(smoother.stationaryDuration(1.5), 0);
    EXPECT_EQ(smoother.lastSampleIndex(1.5), -1);
}

TEST(CursorSmoother, EndsHoldTheEndSamplesAtEveryLevelAndTheMiddleFollowsTheKernel)
{
    // Irregular spacing, so a window tap and the centre fall in different segments.
    const std::vector<CursorEvent> events{move(1.0, 0.1, 0.1), move(1.02, 0.3, 0.2), move(1.1, 0.2, 0.6),
                                          move(1.16, 0.9, 0.4), move(1.3, 0.5, 0.5)};
    const CursorSmoother smoother(events);
    const struct {
        CursorSmoothingLevel level;
        double halfWindow;
        double weight;
    } levels[] = {{CursorSmoothingLevel::rapid, 0, 0},
                  {CursorSmoothingLevel::quick, 1.0 / 60, 0.45},
                  {CursorSmoothingLevel::standard, 1.0 / 30, 0.75},
                  {CursorSmoothingLevel::slow, 0.05, 1.0}};
    // Linear interpolation written out by hand for the times used below.
    auto lerp = [&](double t) -> QPointF {
        if (t <= 1.0)
            return {0.1, 0.1};
        if (t >= 1.3)
            return {0.5, 0.5};
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            if (t >= events[i].timestamp && t < events[i + 1].timestamp) {
                const double s = (t - events[i].timestamp) / (events[i + 1].timestamp - events[i].timestamp);
                return {events[i].x + (events[i + 1].x - events[i].x) * s, events[i].y + (events[i + 1].y - events[i].y) * s};
            }
        }
        return {};
    };
    for (const auto& c : levels) {
        SCOPED_TRACE(int(c.level));
        expectPoint(smoother.smoothedPosition(0.5, c.level), {0.1, 0.1});
        expectPoint(smoother.smoothedPosition(1.0, c.level), {0.1, 0.1}); // no window at the first timestamp
        expectPoint(smoother.smoothedPosition(1.3, c.level), {0.5, 0.5});
        expectPoint(smoother.smoothedPosition(9.0, c.level), {0.5, 0.5});
        for (double t : {1.01, 1.07, 1.13, 1.2, 1.29}) {
            const QPointF p = lerp(t);
            const QPointF a = lerp(t - c.halfWindow);
            const QPointF b = lerp(t + c.halfWindow);
            expectPoint(smoother.smoothedPosition(t, c.level), p + ((2 * p + a + b) / 4 - p) * c.weight);
        }
    }
}

TEST(CursorSmoother, InterpolationExtrapolatesPastTheEndsWithoutClamping)
{
    const std::vector<CursorEvent> events{move(1, 0.2, 0.5), move(2, 0.4, 0.5), move(3, 0.4, 0.9)};
    const CursorSmoother smoother(events);
    EXPECT_NEAR(smoother.interpolatedPosition(0).x(), 0.0, 1e-12);
    EXPECT_NEAR(smoother.interpolatedPosition(1.5).x(), 0.3, 1e-12);
    EXPECT_NEAR(smoother.interpolatedPosition(4).y(), 1.3, 1e-12);
    const CursorSmoother single(std::vector<CursorEvent>{move(1, 0.7, 0.1)});
    EXPECT_EQ(single.interpolatedPosition(-5), QPointF(0.7, 0.1));
}

TEST(CursorSmoother, LoopBackGlidesToTheFirstSampleOverTheEndStretch)
{
    std::vector<CursorEvent> events;
    appendRun(events, 0, 30, 0.1, 0.02); // moves right all the time, from 0.1
    const CursorSmoother smoother(events);
    CursorSettings looping;
    looping.smoothingLevel = CursorSmoothingLevel::rapid;
    looping.loopPosition = true;
    CursorSettings plain = looping;
    plain.loopPosition = std::nullopt;

    const struct {
        double duration;
        double t;
        double easeShare; // how far along the glide back the cursor is
    } cases[] = {
        {5, 4.4, 0},       // the stretch is 12 % of 5 s = 0.6 s: it starts right here
        {5, 4.7, 0.5},     // halfway through the stretch, smoothstep(0.5) = 0.5
        {5, 5.0, 1},       // ends on the first sample
        {20, 18.7, 0},     // 12 % would be 2.4 s; the stretch is capped at 1.2 s
        {20, 18.8, 0},
        {20, 19.4, 0.5},
        {20, 20.0, 1},
        {0, 0.0, 0},       // no duration, no loop
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "duration " << c.duration << " t " << c.t);
        const QPointF raw = *smoother.smoothedPosition(c.t, CursorSmoothingLevel::rapid);
        const QPointF expected = raw + (QPointF(0.1, 0.5) - raw) * c.easeShare;
        expectPoint(smoother.position(c.t, looping, c.duration), expected, 1e-9);
        expectPoint(smoother.position(c.t, plain, c.duration), raw);
    }
}

TEST(CursorSmoother, TrailEchoesOnlyWhenThePointerMovedInTheLastFrame)
{
    std::vector<CursorEvent> events;
    appendRun(events, 0, 2, 0.2, 0.3);            // moves 0.005 per frame
    appendRun(events, 2 + 1 / 60.0, 4, 0.8, 0);   // then jumps and rests
    const CursorSmoother smoother(events);
    CursorSettings settings;
    settings.smoothingLevel = CursorSmoothingLevel::rapid;

    const struct {
        std::optional<CursorTrailLevel> level;
        double t;
        std::vector<CursorTrailSample> expected;
    } cases[] = {
        {std::nullopt, 1.0, {}},
        {CursorTrailLevel::off, 1.0, {}},
        {CursorTrailLevel::subtle, 1.0, {{{0.2 + 0.3 * (1 - 1 / 60.0), 0.5}, 0.09, 0.35}}},
        {CursorTrailLevel::standard, 1.0, {{{0.2 + 0.3 * (1 - 1 / 60.0), 0.5}, 0.15, 0.68}}},
        {CursorTrailLevel::strong, 1.0, {{{0.2 + 0.3 * (1 - 1 / 60.0), 0.5}, 0.24, 1.0}}},
        {CursorTrailLevel::strong, 3.5, {}}, // at rest: no movement in the last 1/60 s
        {CursorTrailLevel::strong, 0.0, {}}, // the echo time clamps to 0, where the cursor is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        settings.trailLevel = c.level;
        const auto trail = smoother.trailSamples(c.t, settings, 10);
        ASSERT_EQ(trail.size(), c.expected.size());
        for (std::size_t i = 0; i < trail.size(); ++i) {
            EXPECT_NEAR(trail[i].position.x(), c.expected[i].position.x(), 1e-9);
            EXPECT_NEAR(trail[i].position.y(), c.expected[i].position.y(), 1e-9);
            EXPECT_EQ(trail[i].opacity, c.expected[i].opacity);
            EXPECT_EQ(trail[i].motionIntensity, c.expected[i].motionIntensity);
        }
    }
}

TEST(CursorSmoother, RestTimeCountsBackToTheStartOfTheRestingRun)
{
    std::vector<CursorEvent> events;
    appendRun(events, 0, 7.5 - 1 / 60.0, 0.1, 0.5); // moving, 0.0083 per frame
    appendRun(events, 7.5, 30, 0.5, 0);               // rests at x = 0.5 from 7.5 s on
    events.push_back(move(30.1, 0.5 + 0.014, 0.5));   // a step: midway it is 0.007 from the sample before
    const CursorSmoother smoother(events);

    EXPECT_NEAR(smoother.stationaryDuration(10), 2.5, 1e-9);
    EXPECT_EQ(smoother.stationaryDuration(3), 0); // moving, on a sample
    EXPECT_EQ(smoother.stationaryDuration(30.05), 0); // 0.007 from the sample at 30 s
    const double longRest = smoother.stationaryDuration(25);
    EXPECT_GE(longRest, 4.0);
    EXPECT_LT(longRest, 4.0 + 1 / 60.0 + 1e-9);
    EXPECT_EQ(smoother.stationaryDuration(-1), 0); // before every sample
    EXPECT_EQ(smoother.stationaryDuration(std::nan("")), 0);
}

TEST(CursorSmoother, EqualTimestampsKeepTheirRecordedOrder)
{
    const std::vector<CursorEvent> events{move(2, 0.9, 0.9, CursorType::iBeam), move(1, 0.1, 0.1),
                                          move(2, 0.5, 0.5, CursorType::pointingHand), click(1.5, 0, 0),
                                          move(1, 0.2, 0.2, CursorType::other)};
    const CursorSmoother smoother(events);
    const auto& s = smoother.moveSamples();
    ASSERT_EQ(s.size(), 4u);
    EXPECT_EQ(s[0], move(1, 0.1, 0.1));
    EXPECT_EQ(s[1], move(1, 0.2, 0.2, CursorType::other));
    EXPECT_EQ(s[2], move(2, 0.9, 0.9, CursorType::iBeam));
    EXPECT_EQ(s[3], move(2, 0.5, 0.5, CursorType::pointingHand));
    // Past the end the last two samples share a timestamp: the lower one's position.
    EXPECT_EQ(smoother.interpolatedPosition(3), QPointF(0.9, 0.9));

    const struct {
        double t;
        std::ptrdiff_t index;
    } indices[] = {{0.5, -1}, {1, 1}, {std::nextafter(1.0, 0.0), -1}, {1.5, 1}, {2, 3}, {99, 3}};
    for (const auto& c : indices)
        EXPECT_EQ(smoother.lastSampleIndex(c.t), c.index) << c.t;
}

TEST(CursorSmoother, IrregularSamplingInterpolatesBetweenTheRightSamples)
{
    // Bursts, long pauses and repeated timestamps, as a busy or idle recording gives them.
    std::mt19937_64 rng(9);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CursorEvent> events;
    double t = 3;
    for (int i = 0; i < 5000; ++i) {
        const double r = unit(rng);
        t += r < 0.1 ? 0 : r < 0.8 ? 0.001 + 0.02 * unit(rng) : r < 0.98 ? 0.2 * unit(rng) : 30 * unit(rng);
        events.push_back(move(t, unit(rng), unit(rng)));
    }
    const CursorSmoother smoother(events);
    const auto& s = smoother.moveSamples();
    // The first sample of the pair around u: the last one at or before u, kept off the last sample.
    auto reference = [&](double u) {
        const auto after = std::upper_bound(s.begin(), s.end(), u,
                                            [](double v, const CursorEvent& e) { return v < e.timestamp; });
        const std::ptrdiff_t low = std::clamp<std::ptrdiff_t>((after - s.begin()) - 1, 0, std::ptrdiff_t(s.size()) - 2);
        const CursorEvent& a = s[std::size_t(low)];
        const CursorEvent& b = s[std::size_t(low) + 1];
        if (!(b.timestamp - a.timestamp > 0))
            return QPointF(a.x, a.y);
        const double f = (u - a.timestamp) / (b.timestamp - a.timestamp);
        return QPointF(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f);
    };
    std::uniform_real_distribution<double> anyTime(0, t + 5);
    std::vector<double> times{0, 3, t, t + 1};
    for (int i = 0; i < 20000; ++i)
        times.push_back(anyTime(rng));
    for (std::size_t i = 0; i < 200; ++i)
        times.push_back(s[i * 25].timestamp); // exactly on samples, repeated ones included
    for (double u : times) {
        const QPointF expected = reference(u);
        const QPointF actual = smoother.interpolatedPosition(u);
        ASSERT_EQ(actual.x(), expected.x()) << u;
        ASSERT_EQ(actual.y(), expected.y()) << u;
        const QPointF smoothed = *smoother.smoothedPosition(u, CursorSmoothingLevel::slow);
        if (u > s.front().timestamp && u < s.back().timestamp) {
            auto clamped = [&](double v) {
                return v <= s.front().timestamp ? QPointF(s.front().x, s.front().y)
                       : v >= s.back().timestamp ? QPointF(s.back().x, s.back().y)
                                                 : reference(v);
            };
            const QPointF kernel = (2 * expected + clamped(u - 0.05) + clamped(u + 0.05)) / 4;
            ASSERT_NEAR(smoothed.x(), kernel.x(), 1e-12) << u;
            ASSERT_NEAR(smoothed.y(), kernel.y(), 1e-12) << u;
        }
    }
}

TEST(CursorSmoother, HugeFiniteSamplesAndTimesGiveFiniteResults)
{
    const double top = std::numeric_limits<double>::max();
    const struct {
        const char* name;
        std::vector<CursorEvent> samples;
    } paths[] = {
        {"coordinates at the ends of the range",
         {move(0, top, -top), move(1 / 60.0, -top, top), move(2 / 60.0, top, top), move(3 / 60.0, -1e308, 1e308),
          move(4 / 60.0, 0.5, 0.5), move(5 / 60.0, -top, -top)}},
        {"times at the ends of the range",
         {move(-top, 0.1, 0.2), move(-1e308, top, -top), move(0, 0.3, 0.3), move(1e-300, -top, 0.3),
          move(1e308, -top, top), move(top, 0.4, 0.4)}},
    };
    const double times[] = {-top, -1e308, -1, 0, 1e-300, 1 / 120.0, 0.03, 1, 1e308, top};
    auto finite = [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        const CursorSmoother smoother(path.samples);
        std::vector<double> queried(std::begin(times), std::end(times));
        for (const CursorEvent& e : path.samples)
            queried.push_back(e.timestamp);
        for (const auto level : {CursorSmoothingLevel::rapid, CursorSmoothingLevel::quick,
                                 CursorSmoothingLevel::standard, CursorSmoothingLevel::slow}) {
            CursorSettings settings;
            settings.smoothingLevel = level;
            settings.trailLevel = CursorTrailLevel::strong;
            for (const bool loop : {false, true}) {
                settings.loopPosition = loop;
                for (double duration : {0.1, 10.0, top}) {
                    for (double t : queried) {
                        SCOPED_TRACE(::testing::Message() << "level " << int(level) << " loop " << loop << " duration "
                                                        << duration << " t " << t);
                        ASSERT_TRUE(finite(*smoother.position(t, settings, duration)));
                        for (const CursorTrailSample& echo : smoother.trailSamples(t, settings, duration))
                            ASSERT_TRUE(finite(echo.position));
                    }
                }
            }
        }
        for (double t : queried) {
            SCOPED_TRACE(t);
            EXPECT_TRUE(finite(smoother.interpolatedPosition(t)));
            EXPECT_TRUE(std::isfinite(smoother.stationaryDuration(t)));
        }
    }
    // The blur of a cursor drawn at the far ends of the drawing space.
    for (const QPointF& from : {QPointF(-top, -top), QPointF(-top, top), QPointF(0, -top)}) {
        const auto effect = CursorSmoother::motionBlurEffect({top, top}, from, 1, 0.24, 1);
        EXPECT_TRUE(std::isfinite(effect.radius) && std::isfinite(effect.angle) && finite(effect.echoOffset)
                    && std::isfinite(effect.echoOpacity));
    }
}

} // namespace
} // namespace pal::cursor_smoother_test
