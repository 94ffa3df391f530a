#include "features/zoomcursor/zoom/ZoomEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pal {
namespace {

ZoomEvent zoom(double start, double peak, double end, std::optional<double> hold = std::nullopt, double scale = 2)
{
    ZoomEvent e;
    e.id = Uuid::random();
    e.start = start;
    e.peak = peak;
    e.end = end;
    e.scale = scale;
    e.holdDuration = hold;
    e.centerX = 0.3;
    e.centerY = 0.6;
    return e;
}

TimelineMapper contentOver(double start, double end)
{
    ClipSegment piece;
    piece.id = Uuid::random();
    piece.sourceStart = start;
    piece.sourceEnd = end;
    piece.speed = 1;
    piece.timelineStart = 0;
    return TimelineMapper(std::vector<ClipSegment>{piece}, start, end);
}

const PointerSource noPointer = [](double) { return std::optional<QPointF>(); };

TEST(ZoomEngine, MagnificationEasesInHoldsAndEasesOut)
{
    const ZoomEvent e = zoom(10, 15, 20, 4);
    const struct {
        double t;
        double scale;
    } cases[] = {{10, 1}, {10.75, 1.103515625}, {11.5, 1.5}, {13, 2}, {15, 2}, {17, 2}, {18.5, 1.5}, {20, 1}};
    for (const auto& c : cases)
        EXPECT_NEAR(ZoomEngine::eventState(e, ZoomCenterSpace::source, c.t, {0.3, 0.6}).scale, c.scale, 1e-12) << c.t;

    // No hold and the peak on the start: full magnification right after the start, easing out to the end.
    const ZoomEvent sharp = zoom(0, 0, 10);
    EXPECT_NEAR(ZoomEngine::eventState(sharp, ZoomCenterSpace::source, 1e-6, {}).scale, 2, 1e-9);
    EXPECT_NEAR(ZoomEngine::eventState(sharp, ZoomCenterSpace::source, 5, {}).scale, 1.5, 1e-12);
}

TEST(ZoomEngine, EdgeSnapDefaultsAndLimits)
{
    const struct {
        std::optional<double> stored;
        double used;
    } cases[] = {{std::nullopt, 0.25}, {0.8, 0.45}, {-1, 0}, {0.1, 0.1}};
    for (const auto& c : cases) {
        ZoomEvent e = zoom(0, 5, 10, 2);
        e.edgeSnap = c.stored;
        EXPECT_EQ(ZoomEngine::eventState(e, ZoomCenterSpace::source, 5, {}).edgeSnap, c.used);
    }
}

TEST(ZoomEngine, AdaptsZoomsToTheSourceTheClipPiecesShow)
{
    const struct {
        ZoomEvent stored;
        double start, peak, end, hold;
    } cases[] = {
        {zoom(28, 31, 34), 28, 29, 30, 0},         // ramps 3 + 3 squeezed into 2 s
        {zoom(-2, 1.5, 5, 1), 0, 2.5, 5, 0},       // ramps 3 + 3 into 5 s
        {zoom(25, 27, 30.5, 2), 25, 26.75, 30, 1.5}, // ramps 1 + 2.5 still fit: only the hold shrinks
    };
    std::vector<ZoomEvent> events;
    for (const auto& c : cases)
        events.push_back(c.stored);
    const ZoomEvent outside = zoom(40, 42, 45);
    const ZoomEvent inside = zoom(5, 7, 9);
    events.push_back(outside);
    events.push_back(inside);
    const ZoomEngine engine(events, contentOver(0, 30));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const ZoomEvent& e = engine.events()[i];
        EXPECT_NEAR(e.start, cases[i].start, 1e-12);
        EXPECT_NEAR(e.peak, cases[i].peak, 1e-12);
        EXPECT_NEAR(e.end, cases[i].end, 1e-12);
        ASSERT_TRUE(e.holdDuration.has_value());
        EXPECT_NEAR(*e.holdDuration, cases[i].hold, 1e-12);
        EXPECT_EQ(e.id, cases[i].stored.id);
    }
    EXPECT_EQ(engine.events()[3], outside);
    EXPECT_EQ(engine.events()[4], inside);
    EXPECT_EQ(ZoomEngine(events, TimelineMapper()).events(), events);
}

TEST(ZoomEngine, LatestStartWinsAndTheFirstListedOnATie)
{
    ZoomEvent early = zoom(0, 5, 10, 2);
    ZoomEvent late = zoom(4, 6, 8, 1);
    ZoomEvent lateTwin = zoom(4, 6, 9, 1);
    const ZoomEngine engine({early, late, lateTwin}, TimelineMapper());
    const struct {
        double t;
        const ZoomEvent* expected;
    } cases[] = {{-1, nullptr}, {0, &early}, {3.9, &early}, {4, &late}, {8, &late}, {8.5, &lateTwin},
                 {9.5, &early}, {10, &early}, {10.5, nullptr}};
    for (const auto& c : cases) {
        const ZoomEvent* active = engine.activeEvent(c.t);
        if (!c.expected)
            EXPECT_EQ(active, nullptr) << c.t;
        else
            ASSERT_TRUE(active && *active == *c.expected) << c.t;
    }
    EXPECT_EQ(ZoomEngine().previewState(3, noPointer), ZoomFrameState{});
}

TEST(ZoomEngine, TrackingModesGiveTheirCentresAndIdentityAtTheEnds)
{
    const PointerSource pointer = [](double t) { return std::optional<QPointF>(QPointF(t / 100, 0.2)); };
    ZoomEvent e = zoom(10, 15, 20, 4);
    e.centerSpace = ZoomCenterSpace::canvas;
    e.linePoints = std::vector<ZoomLinePoint>{{0.1, 0.1, 0}, {0.9, 0.1, 1}};
    const struct {
        std::optional<ZoomTrackingMode> mode;
        QPointF center;
        ZoomCenterSpace space;
    } cases[] = {
        {ZoomTrackingMode::cursor, {0.15, 0.2}, ZoomCenterSpace::source},
        {ZoomTrackingMode::region, {0.3, 0.6}, ZoomCenterSpace::canvas},
        {std::nullopt, {0.3, 0.6}, ZoomCenterSpace::canvas},
        {ZoomTrackingMode::followLine, {0.5, 0.1}, ZoomCenterSpace::canvas},
        {ZoomTrackingMode::threshold, {0.13, 0.2}, ZoomCenterSpace::source}, // where the pointer was at the hold start, 13 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? int(*c.mode) : -1);
        e.trackingMode = c.mode;
        const ZoomState state = ZoomEngine::trackedEventState(e, 15, pointer);
        EXPECT_NEAR(state.center.x(), c.center.x(), 1e-12);
        EXPECT_NEAR(state.center.y(), c.center.y(), 1e-12);
        EXPECT_EQ(state.centerSpace, c.space);
        EXPECT_EQ(state.scale, 2);
        EXPECT_EQ(ZoomEngine::trackedEventState(e, 10, pointer), ZoomState::identity());
        EXPECT_EQ(ZoomEngine::trackedEventState(e, 20, pointer), ZoomState::identity());
    }
    e.trackingMode = ZoomTrackingMode::cursor;
    EXPECT_EQ(ZoomEngine::trackedEventState(e, 15, noPointer).center, QPointF(0.3, 0.6));
}

TEST(ZoomEngine, OnlyThresholdZoomsWithIntensityCarryAMotionBlurSample)
{
    // The pointer jumps far right at 14 s, so the threshold centre is moving at 14.3 s.
    const PointerSource pointer = [](double t) {
        return std::optional<QPointF>(t < 14 ? QPointF(0.2, 0.5) : QPointF(0.7, 0.5));
    };
    ZoomEvent e = zoom(10, 15, 20, 4);
    e.trackingMode = ZoomTrackingMode::threshold;
    e.motionBlurIntensity = 0.2;
    const ZoomEngine engine({e}, TimelineMapper());

    const ZoomFrameState moving = engine.previewState(14.3, pointer);
    EXPECT_EQ(moving.state.scale, 2);
    EXPECT_EQ(moving.blur.intensity, 0.2);
    EXPECT_GT(moving.state.center.x(), moving.blur.previousZoomState.center.x());
    EXPECT_EQ(moving.blur.previousZoomState.scale, moving.state.scale);
    EXPECT_EQ(moving.blur.previousZoomState.centerSpace, ZoomCenterSpace::source);
    const ThresholdCenters centers = ZoomEngine::thresholdCenters(e, 14.3, 1.0 / 60, pointer);
    EXPECT_EQ(moving.state.center, centers.current);
    EXPECT_EQ(moving.blur.previousZoomState.center, centers.previous);

    for (double edge : {10.0, 20.0})
        EXPECT_EQ(engine.previewState(edge, pointer), (ZoomFrameState{ZoomState::identity(), {ZoomState::identity(), 0.2}}));

    e.motionBlurIntensity = std::nullopt;
    const ZoomFrameState plain = ZoomEngine({e}, TimelineMapper()).previewState(14.3, pointer);
    EXPECT_EQ(plain.blur, ZoomMotionBlurSample::none());
    EXPECT_EQ(plain.state.center, moving.state.center);
}

TEST(ZoomEngine, RenderStateReadsThePointerAsTheExportDrawsIt)
{
    std::vector<CursorEvent> samples;
    for (int i = 0; i <= 1200; ++i)
        samples.push_back({i / 60.0, 0.1 + 0.6 * i / 1200.0, 0.4, CursorType::arrow, CursorEventKind::move});
    const CursorSmoother smoother(samples);
    CursorSettings settings;
    settings.loopPosition = true;
    ZoomEvent e = zoom(2, 10, 19.5, 12);
    e.trackingMode = ZoomTrackingMode::cursor;
    const ZoomEngine engine({e}, TimelineMapper());
    for (double t : {5.0, 19.0}) {
        const ZoomFrameState rendered = engine.renderState(t, smoother, settings, 19.5);
        EXPECT_EQ(rendered.state.center, *smoother.position(t, settings, 19.5)) << t;
        EXPECT_EQ(rendered, engine.previewState(t, recordedPointer(smoother, settings, 19.5)));
    }
}

TEST(ZoomState, CentrePlacementAndEdgeSnapping)
{
    const QRectF frame(100, 50, 1000, 500);
    const QSizeF canvas(1200, 600);
    const CropRegion crop{0.2, 0, 0.5, 1};
    const ZoomState source{2, {0.9, 0.5}, ZoomCenterSpace::source, 2, 0.25};
    EXPECT_EQ(source.centerPoint(frame, canvas, crop), QPointF(1100, 300)); // right edge of the frame
    EXPECT_EQ(source.centerPoint(frame, canvas, CropRegion::fullFrame()), QPointF(1000, 300));
    const ZoomState canvasSpace{2, {0.25, 1.5}, ZoomCenterSpace::canvas, 2, 0.25};
    EXPECT_EQ(canvasSpace.centerPoint(frame, canvas, crop), QPointF(300, 600));

    const struct {
        ZoomState state;
        QPointF shift;
    } cases[] = {
        {{2, {0.05, 0.5}, ZoomCenterSpace::source, 2, 0.25}, {(0.25 - 150.0 / 1200) * 1200, 0}},
        {{1.5, {0.05, 0.5}, ZoomCenterSpace::source, 2, 0.25}, {(0.25 - 150.0 / 1200) * 1200 * 0.5, 0}},
        {{2, {1.0, 0.0}, ZoomCenterSpace::source, 2, 0.8}, {(0.55 - 1100.0 / 1200) * 1200, (0.45 - 50.0 / 600) * 600}},
        {{2, {0.5, 0.5}, ZoomCenterSpace::source, 2, 0.25}, {0, 0}},
        {{2, {0.05, 0.5}, ZoomCenterSpace::canvas, 2, 0.25}, {0, 0}},
        {{1, {0.05, 0.5}, ZoomCenterSpace::source, 2, 0.25}, {0, 0}},
        {{2, {0.05, 0.5}, ZoomCenterSpace::source, 2, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        const QPointF shift = c.state.edgeSnappedCenter(frame, canvas, CropRegion::fullFrame());
        EXPECT_NEAR(shift.x(), c.shift.x(), 1e-9) << c.state.center.x() << " scale " << c.state.scale;
        EXPECT_NEAR(shift.y(), c.shift.y(), 1e-9);
    }
    EXPECT_EQ(cases[0].state.edgeSnappedCenter(frame, QSizeF(0, 600), crop), QPointF());
    EXPECT_EQ(cases[0].state.edgeSnappedCenter(QRectF(), canvas, crop), QPointF());
}

} // namespace
} // namespace pal
