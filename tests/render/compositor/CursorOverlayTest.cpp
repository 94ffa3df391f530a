#include "render/compositor/CursorOverlay.h"
#include "support/PointerEvents.h"

#include "project/ScreenProjection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pal {
namespace {

using testing::click;
using testing::move;

// A pointer that jumps to (0.5, 0.5) at 1 s and rests there, sampled at 60 Hz.
std::vector<CursorEvent> restingPointer()
{
    std::vector<CursorEvent> events;
    for (int i = 0; i <= 400; ++i)
        events.push_back(move(i / 60.0, i < 60 ? 0.2 : 0.5, 0.5));
    return events;
}

struct Pointer {
    explicit Pointer(std::vector<CursorEvent> all)
        : events(std::move(all))
        , smoother(events)
        , scan(std::span<const CursorEvent>(events))
    {
    }
    CursorFrameState at(double t, const CursorSettings& settings, const CropRegion& crop = CropRegion::fullFrame()) const
    {
        return cursorFrameState(smoother, scan, settings, t, 100, crop);
    }
    std::vector<CursorEvent> events;
    CursorSmoother smoother;
    RecentEventScan<CursorEvent> scan;
};

TEST(CursorOverlay, PointsOnTheCropEdgeCountAsInside)
{
    const CropRegion crop{0.2, 0.1, 0.5, 0.4};
    struct Case {
        QPointF source;
        std::optional<QPointF> expected;
    };
    const Case cases[] = {
        {{0.2, 0.1}, QPointF(0, 0)},
        {{0.7, 0.5}, QPointF(1, 1)},
        {{0.45, 0.3}, QPointF(0.5, 0.5)},
        {{0.1999, 0.3}, std::nullopt},
        {{0.45, 0.5001}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = pointInCrop(c.source, crop);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.source.x() << "," << c.source.y();
        if (got) {
            EXPECT_NEAR(got->x(), c.expected->x(), 1e-12);
            EXPECT_NEAR(got->y(), c.expected->y(), 1e-12);
        }
    }
    // A crop without width is kept at the smallest width instead of dividing by zero.
    const auto thin = pointInCrop({0.3, 0.5}, CropRegion{0.3, 0, 0, 1});
    ASSERT_TRUE(thin);
    EXPECT_TRUE(std::isfinite(thin->x()));
}

TEST(CursorOverlay, RestingCursorFadesOnlyWhenAsked)
{
    const Pointer pointer(restingPointer());
    CursorSettings hides;
    hides.autoHideStatic = true;
    const CursorSettings keeps;
    const double restStart = 1.0;
    struct Case {
        double rested;
        const CursorSettings* settings;
        double opacity;
    };
    const Case cases[] = {
        {1.4, &hides, 1.0},
        {1.65, &hides, 0.5},
        {1.9, &hides, 0.0},
        {3.0, &hides, 0.0},
        {3.0, &keeps, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(pointer.at(restStart + c.rested, *c.settings).opacity, c.opacity, 0.02) << c.rested;
}

TEST(CursorOverlay, ClickRingsShowWithinTheEffectsLifetimeAndInsideTheCrop)
{
    const Pointer pointer({move(0, 0.5, 0.5), click(0, 0.4, 0.6), move(2, 0.5, 0.5)});
    CursorSettings none;
    none.clickVisualEffect = ClickVisualEffect::none;
    const CursorSettings circle; // the effect when none is set
    struct Case {
        double t;
        const CursorSettings* settings;
        CropRegion crop;
        bool rings;
        bool squashed;
    };
    const Case cases[] = {
        {0.44, &circle, CropRegion::fullFrame(), true, false},
        {0.45, &circle, CropRegion::fullFrame(), false, false},
        {0.1, &circle, CropRegion::fullFrame(), true, true},
        {-0.01, &circle, CropRegion::fullFrame(), false, false},
        {0.1, &none, CropRegion::fullFrame(), false, true},
        // Outside the crop there is no ring, but the cursor still reacts to the click.
        {0.1, &circle, CropRegion{0.5, 0, 0.5, 1}, false, true},
    };
    for (const Case& c : cases) {
        const CursorFrameState state = pointer.at(c.t, *c.settings, c.crop);
        EXPECT_EQ(!state.clickRings.empty(), c.rings) << c.t;
        EXPECT_EQ(state.clickPosition.has_value(), c.rings) << c.t;
        EXPECT_EQ(state.scale < 1, c.squashed) << c.t;
    }
    const CursorFrameState inCrop = pointer.at(0.1, circle, CropRegion{0.2, 0.2, 0.4, 0.8});
    ASSERT_TRUE(inCrop.clickPosition);
    EXPECT_NEAR(inCrop.clickPosition->x(), 0.5, 1e-12);
    EXPECT_NEAR(inCrop.clickPosition->y(), 0.5, 1e-12);
}

TEST(CursorOverlay, ReactionLevelSetsTheSquash)
{
    const Pointer pointer({move(0, 0.5, 0.5), click(1.0, 0.5, 0.5)});
    CursorSettings strong;
    strong.clickReactionLevel = CursorClickReactionLevel::strong;
    CursorSettings off;
    off.clickReactionLevel = CursorClickReactionLevel::off;
    EXPECT_NEAR(pointer.at(1.1, strong).scale, 1 - 0.28 * smootherstep(0.1 / 0.42 / 0.4), 1e-9);
    EXPECT_EQ(pointer.at(1.1, off).scale, 1);
    EXPECT_EQ(pointer.at(1.5, strong).scale, 1);
}

TEST(CursorOverlay, ShapeAndPositionComeFromTheSamples)
{
    const Pointer pointer({move(1, 0.3, 0.3, CursorType::iBeam), move(2, 0.6, 0.3, CursorType::pointingHand)});
    const CursorSettings settings;
    EXPECT_EQ(pointer.at(0.5, settings).cursorType, CursorType::iBeam); // before the first sample
    EXPECT_EQ(pointer.at(1.5, settings).cursorType, CursorType::iBeam);
    EXPECT_EQ(pointer.at(2.0, settings).cursorType, CursorType::pointingHand);
    EXPECT_FALSE(pointer.at(1.5, settings, CropRegion{0.7, 0, 0.3, 1}).position);

    const Pointer empty({click(1, 0.5, 0.5)});
    const CursorFrameState nothing = empty.at(1.1, settings);
    EXPECT_FALSE(nothing.position);
    EXPECT_EQ(nothing.cursorType, CursorType::arrow);
    EXPECT_FALSE(nothing.clickRings.empty()); // rings need no pointer path
}

TEST(CursorOverlay, TrailKeepsOnlyEchoesInsideTheCrop)
{
    std::vector<CursorEvent> events;
    for (int i = 0; i <= 120; ++i)
        events.push_back(move(i / 60.0, 0.1 + 0.8 * i / 120.0, 0.5));
    const Pointer pointer(events);
    CursorSettings settings;
    settings.trailLevel = CursorTrailLevel::strong;
    const CursorFrameState whole = pointer.at(1.0, settings);
    ASSERT_TRUE(whole.position);
    ASSERT_FALSE(whole.trail.empty());
    // The echoes lie left of the cursor: a crop starting just left of the cursor drops them.
    const double x = whole.position->x() - 0.001;
    const CursorFrameState cut = pointer.at(1.0, settings, CropRegion{x, 0, 1 - x, 1});
    ASSERT_TRUE(cut.position);
    EXPECT_TRUE(cut.trail.empty());
}

TEST(CursorOverlay, PlacementFollowsPoseThenZoom)
{
    CanvasPlacement placement{QRectF(192, 108, 1536, 864), QSizeF(1920, 1080), {}, {}, CropRegion::fullFrame()};
    placement.pose.tiltX = 20;
    placement.pose.tiltY = -25;
    placement.zoom = {2.0, QPointF(0.3, 0.4), ZoomCenterSpace::source, 2.0, 0};

    // A point at the zoom's centre stays where the posed centre is; other points move away by z.
    const QPointF c = placement.zoomCenter();
    const QPointF atCentre = placement.place({0.3, 0.4});
    EXPECT_NEAR(atCentre.x(), c.x(), 1e-9);
    EXPECT_NEAR(atCentre.y(), c.y(), 1e-9);
    const QPointF posed = projectedPoint(placement.pose, QPointF(192 + 1536 * 0.7, 108 + 864 * 0.2),
                                         placement.contentRect, placement.canvasSize);
    const QPointF placed = placement.place({0.7, 0.2});
    EXPECT_NEAR(placed.x(), c.x() + 2 * (posed.x() - c.x()), 1e-9);
    EXPECT_NEAR(placed.y(), c.y() + 2 * (posed.y() - c.y()), 1e-9);

    // A canvas-space centre is not posed; at scale 1 points stay where the pose put them.
    placement.zoom = {1.0, QPointF(0.5, 0.5), ZoomCenterSpace::canvas, 1.0, 0};
    EXPECT_EQ(placement.zoomCenter(), QPointF(960, 540));
    EXPECT_EQ(placement.place({0.7, 0.2}), posed);
    // A crop is already applied to the content point: it lands on the card as it is.
    placement.pose = ScreenMotionPose::identity();
    placement.crop = CropRegion{0.5, 0.5, 0.5, 0.5};
    EXPECT_EQ(placement.place({0.5, 0.5}), QPointF(960, 540));
}

TEST(CursorOverlay, PieceUnderTheTimeDecidesWhetherTheCursorHides)
{
    ClipSegment hides;
    hides.id = Uuid::random();
    hides.hidesCursor = true;
    ClipSegment unset;
    unset.id = Uuid::random();
    ClipSegment shows;
    shows.id = Uuid::random();
    shows.hidesCursor = false;
    const std::vector<ClipSegment> pieces{hides, unset, shows};
    const auto run = [](std::optional<Uuid> id, double from, double to, bool gap = false) {
        TimelineMapper::Run r;
        r.segmentID = id;
        r.isGap = gap;
        r.timelineStart = from;
        r.timelineEnd = to;
        return r;
    };
    const std::vector<TimelineMapper::Run> runs{run(hides.id, 0, 2), run(std::nullopt, 2, 3, true),
                                                run(unset.id, 3, 4), run(shows.id, 4, 5), run(Uuid::random(), 5, 6)};
    struct Case {
        double t;
        bool hidden;
    };
    const Case cases[] = {{0, true}, {1.999, true}, {2, false}, {3.5, false}, {4.5, false}, {5.5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(segmentHidesCursor(c.t, runs, pieces), c.hidden) << c.t;
    // Past the last run, the last run decides; with no runs nothing hides.
    const std::vector<TimelineMapper::Run> hiding{run(hides.id, 0, 2)};
    EXPECT_TRUE(segmentHidesCursor(9, hiding, pieces));
    EXPECT_FALSE(segmentHidesCursor(1, {}, pieces));
}

} // namespace
} // namespace pal
