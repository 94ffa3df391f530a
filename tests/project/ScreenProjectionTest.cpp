#include "project/CropAtTime.h"
#include "project/ScreenProjection.h"
#include "project/Transform3DQt.h"
#include "PieceFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace pal::screen_projection_test {
namespace {

using TimelineRun = TimelineMapper::Run;
using namespace fixtures;
// Named here so that a neighbour's own inf or nan in the same batch is not a second candidate.
using fixtures::inf;
using fixtures::nan;

// A run at speed 1 whose source times equal its timeline times.
TimelineRun content(int n, double timelineStart, double timelineEnd)
{
    return contentRun(n, timelineStart, timelineEnd, 1.0, timelineStart, timelineEnd);
}

TimelineRun gapRun(double timelineStart, double timelineEnd) { return fixtures::gapRun(0, timelineStart, timelineEnd); }

ScreenMotionPose pose(double tiltX, double tiltY, double spinZ, double perspective, double scale, double offsetX,
                      double offsetY)
{
    return {tiltX, tiltY, spinZ, perspective, scale, offsetX, offsetY};
}

const QSizeF canvas1080p{1920, 1080};
const QRectF card1080p{160, 90, 1600, 900};

TEST(ScreenProjection, ProjectedPointBasics)
{
    // Neutral: unchanged point and identity transform, whatever the perspective.
    const auto neutral = pose(0, 0, 0, 0.9, 1.00005, 0, 0);
    EXPECT_EQ(projectedPoint(neutral, {300, 200}, card1080p, canvas1080p), QPointF(300, 200));
    EXPECT_EQ(perspectiveTransform(neutral, card1080p, canvas1080p), Transform3D::identity());

    const QPointF centre = card1080p.center();
    const auto scaled = projectedPoint(pose(0, 0, 0, 0.5, 2, 0, 0), centre + QPointF(10, 0), card1080p, canvas1080p);
    EXPECT_DOUBLE_EQ(scaled.x(), centre.x() + 20);
    EXPECT_DOUBLE_EQ(scaled.y(), centre.y());

    const auto shifted = projectedPoint(pose(0, 0, 0, 0.5, 1, 0.1, 0), {300, 200}, card1080p, canvas1080p);
    EXPECT_DOUBLE_EQ(shifted.x(), 492);
    EXPECT_DOUBLE_EQ(shifted.y(), 200);
}

TEST(ScreenProjection, TiltTowardTheViewerMovesTopAndBottomEdgesUnequally)
{
    const auto tilted = pose(60, 0, 0, 0, 1, 0, 0);
    const QPointF centre = card1080p.center();
    const auto top = projectedPoint(tilted, {centre.x(), card1080p.top()}, card1080p, canvas1080p);
    const auto bottom = projectedPoint(tilted, {centre.x(), card1080p.bottom()}, card1080p, canvas1080p);
    const double topMove = top.y() - card1080p.top();
    const double bottomMove = card1080p.bottom() - bottom.y();
    EXPECT_GT(topMove, 0);
    EXPECT_GT(bottomMove, 0);
    EXPECT_GT(std::abs(topMove - bottomMove), 1);
    // Eye at 4 x 1920 = 7680: the bottom edge comes 450 sin 60 nearer, the top goes as far away.
    const double z = 450 * std::sin(60 * M_PI / 180);
    EXPECT_NEAR(bottom.y() - centre.y(), 450 * 0.5 * 7680 / (7680 - z), 1e-9);
    EXPECT_NEAR(centre.y() - top.y(), 450 * 0.5 * 7680 / (7680 + z), 1e-9);
}

TEST(ScreenProjection, APointNearerThanATenthOfTheEyeDistanceIsScaledByTenAtMost)
{
    // Canvas 100 x 100, perspective 0: eye at 400. The point comes 1732 nearer, far past 0.9 x 400.
    const QRectF card{0, 0, 100, 100};
    const auto p = projectedPoint(pose(60, 0, 0, 0, 2, 0, 0), {50, 1050}, card, {100, 100});
    EXPECT_NEAR(p.y(), 50 + 0.5 * 2000 * 10, 1e-6);
    EXPECT_NEAR(p.x(), 50, 1e-9);
}

TEST(ScreenProjection, PerspectiveTransformPutsTheCornersOnTheirProjectedPoints)
{
    struct Case {
        ScreenMotionPose pose;
        QRectF card;
        QSizeF canvas;
    };
    const std::vector<Case> cases = {
        {pose(60, 0, 0, 0, 1, 0, 0), card1080p, canvas1080p},
        {pose(-35, 20, 15, 1, 1.3, 0.1, -0.05), card1080p, canvas1080p},
        {pose(10, -60, -200, 0.5, 0.5, -0.5, 0.5), {40, 300, 700, 1244}, {1080, 1920}},
        {pose(45, 45, 45, 0.8, 2, 0.2, 0.2), {-100, -50, 640, 360}, {640, 360}},
        {pose(0, 0, 90, 0.5, 1, 0, 0), {10, 20, 30, 40}, {100, 100}},
        {pose(80, 80, 720, 7, 9, 3, -3), card1080p, canvas1080p}, // out of range: clamped first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.pose.tiltX << " " << c.pose.tiltY << " " << c.pose.spinZ);
        const Transform3D m = perspectiveTransform(c.pose, c.card, c.canvas);
        ASSERT_NE(m, Transform3D::identity());
        const QTransform q = toQTransform(m);
        for (const QPointF corner : {c.card.topLeft(), c.card.topRight(), c.card.bottomRight(), c.card.bottomLeft()}) {
            const QPointF expected = projectedPoint(c.pose, corner, c.card, c.canvas);
            const QPointF viaMatrix = m.map(corner);
            const QPointF viaQt = q.map(corner);
            EXPECT_NEAR(viaMatrix.x(), expected.x(), 1e-9);
            EXPECT_NEAR(viaMatrix.y(), expected.y(), 1e-9);
            EXPECT_NEAR(viaQt.x(), expected.x(), 1e-9);
            EXPECT_NEAR(viaQt.y(), expected.y(), 1e-9);
        }
        // Inside the card the plane map is close to the exact projection for a flat card.
        const QPointF inner = c.card.center();
        const QPointF exact = projectedPoint(c.pose, inner, c.card, c.canvas);
        EXPECT_NEAR(q.map(inner).x(), exact.x(), 1e-6 * std::max(1.0, c.card.width()));
    }
}

TEST(ScreenProjection, DegenerateCardsGiveIdentityOrTheAffineFallback)
{
    const auto spun = pose(0, 0, 30, 0.5, 1, 0, 0);
    EXPECT_EQ(perspectiveTransform(spun, {10, 10, 0, 50}, canvas1080p), Transform3D::identity());
    EXPECT_EQ(perspectiveTransform(spun, {10, 10, 50, -1}, canvas1080p), Transform3D::identity());
    EXPECT_EQ(perspectiveTransform(spun, {10, 10, nan, 50}, canvas1080p), Transform3D::identity());

    // A card so small that its projected corners span an area below 1e-6: affine through p0, p1, p3.
    const QRectF tiny{500, 500, 0.0005, 0.0005};
    const Transform3D m = perspectiveTransform(pose(20, 0, 30, 0.5, 1, 0, 0), tiny, canvas1080p);
    EXPECT_NE(m, Transform3D::identity());
    EXPECT_EQ(m.m14, 0);
    EXPECT_EQ(m.m24, 0);
    EXPECT_EQ(m.m44, 1);
    for (const QPointF corner : {tiny.topLeft(), tiny.topRight(), tiny.bottomLeft()}) {
        const QPointF expected = projectedPoint(pose(20, 0, 30, 0.5, 1, 0, 0), corner, tiny, canvas1080p);
        EXPECT_NEAR(m.map(corner).x(), expected.x(), 1e-9);
        EXPECT_NEAR(m.map(corner).y(), expected.y(), 1e-9);
    }
}

const ScreenMotion3D motionA{pose(0, 0, 0, 0.5, 1, 0, 0), pose(40, 0, 0, 0.5, 1, 0, 0)};
const ScreenMotion3D motionB{pose(-20, 10, 0, 0.5, 1, 0, 0), pose(20, -10, 0, 0.5, 1.5, 0, 0)};

MotionForRun motionsOf(std::map<int, ScreenMotion3D> byPiece)
{
    return [byPiece](const TimelineRun& run) -> std::optional<ScreenMotion3D> {
        EXPECT_FALSE(run.isGap) << "asked about a gap";
        const auto it = byPiece.find(run.segmentID ? numberOf(*run.segmentID) : -1);
        return it == byPiece.end() ? std::nullopt : std::optional(it->second);
    };
}

void expectPoseNear(const ScreenMotionPose& a, const ScreenMotionPose& b)
{
    EXPECT_TRUE(a.isApproximatelyEqual(b, 1e-12)) << a.tiltX << " vs " << b.tiltX << ", " << a.scale << " vs " << b.scale;
}

TEST(ScreenProjection, PoseInARun)
{
    const TimelineRun run = content(1, 10, 20);
    EXPECT_EQ(poseInRun(run, std::nullopt, 15), ScreenMotionPose::identity());
    EXPECT_EQ(poseInRun(content(1, 10, 10), motionA, 10), ScreenMotionPose::identity());
    EXPECT_EQ(poseInRun(run, motionA, 15).tiltX, 20); // smootherstep(0.5) = 0.5
    EXPECT_EQ(poseInRun(run, motionA, -5), motionA.startPose);
    EXPECT_EQ(poseInRun(run, motionA, 99), motionA.endPose);
    EXPECT_EQ(poseInRun(run, motionA, nan), motionA.startPose);
}

TEST(ScreenProjection, PoseBlendsAcrossTouchingCutsOnly)
{
    const auto motions = motionsOf({{1, motionA}, {2, motionB}});
    const std::vector touching{content(1, 0, 10), content(2, 10, 20)};
    const auto at98 = poseInRun(touching[0], motionA, 9.8);
    const auto at102 = poseInRun(touching[1], motionB, 10.2);
    expectPoseNear(poseAtTimeline(touching, motions, 10), ScreenMotionPose::interpolated(at98, at102, 0.5));
    expectPoseNear(poseAtTimeline(touching, motions, 9.8), at98);
    expectPoseNear(poseAtTimeline(touching, motions, 10.2), at102);
    expectPoseNear(poseAtTimeline(touching, motions, 9.7), poseInRun(touching[0], motionA, 9.7));

    // Short pieces narrow the window to half the shorter one.
    const std::vector shortPieces{content(1, 0, 0.3), content(2, 0.3, 0.6)};
    expectPoseNear(poseAtTimeline(shortPieces, motions, 0.15), poseInRun(shortPieces[0], motionA, 0.15));
    expectPoseNear(poseAtTimeline(shortPieces, motions, 0.14), poseInRun(shortPieces[0], motionA, 0.14));
    EXPECT_FALSE(poseAtTimeline(shortPieces, motions, 0.3).isApproximatelyEqual(
        poseInRun(shortPieces[1], motionB, 0.3), 1e-3));

    // Pieces 0.0015 s apart (no gap run between them, as a renderer may build them) blend nothing,
    // nor do pieces separated by a gap run; 0.0009 s apart still counts as touching.
    for (const auto& separated : {std::vector{content(1, 0, 10), content(2, 10.0015, 20)},
                                  std::vector{content(1, 0, 10), gapRun(10, 10.0015), content(2, 10.0015, 20)}}) {
        expectPoseNear(poseAtTimeline(separated, motions, 9.9), poseInRun(separated[0], motionA, 9.9));
        expectPoseNear(poseAtTimeline(separated, motions, 10), motionA.endPose);
        expectPoseNear(poseAtTimeline(separated, motions, 10.1), poseInRun(separated.back(), motionB, 10.1));
    }
    const std::vector nearlyTouching{content(1, 0, 10), content(2, 10.0009, 20)};
    EXPECT_FALSE(poseAtTimeline(nearlyTouching, motions, 9.9).isApproximatelyEqual(
        poseInRun(nearlyTouching[0], motionA, 9.9), 1e-3));
}

TEST(ScreenProjection, PoseOutsideTheRuns)
{
    const auto motions = motionsOf({{1, motionA}, {2, motionB}});
    const std::vector runs{content(1, 0, 5), gapRun(5, 8), content(2, 8, 12)};
    EXPECT_EQ(poseAtTimeline({}, motions, 3), ScreenMotionPose::identity());
    EXPECT_EQ(poseAtTimeline(runs, motions, 6), ScreenMotionPose::identity());
    EXPECT_EQ(poseAtTimeline(runs, motions, 50), motionB.endPose.clamped());
    EXPECT_EQ(poseAtTimeline(runs, motions, -1), ScreenMotionPose::identity());
    for (double t : {nan, inf, -inf})
        EXPECT_EQ(poseAtTimeline(runs, motions, t), t == inf ? motionB.endPose : ScreenMotionPose::identity());
}

const CropRegion projectCrop{0, 0, 1, 1};
const CropRegion cropA{0.1, 0.2, 0.5, 0.6};
const CropRegion cropB{0.3, 0.0, 0.7, 0.4};

CropForPiece cropsOf(std::map<int, CropRegion> byPiece)
{
    return [byPiece](const std::optional<Uuid>& id) {
        if (!id)
            return projectCrop;
        const auto it = byPiece.find(numberOf(*id));
        return it == byPiece.end() ? projectCrop : it->second;
    };
}

TEST(CropAtTime, OwnCropsAndTheProjectCrop)
{
    const auto crops = cropsOf({{1, cropA}, {2, cropB}});
    const auto outside =
        effectiveCrop({}, 3, [](const std::optional<Uuid>&) { return CropRegion{1.2, -0.1, 0.5, 2}; });
    EXPECT_DOUBLE_EQ(outside.x, 0.999999);
    EXPECT_EQ(outside.y, 0);
    EXPECT_NEAR(outside.width, 0.000001, 1e-15);
    EXPECT_EQ(outside.height, 1);
    const std::vector one{content(1, 2, 4)};
    for (double t : {-5.0, 3.0, 50.0, nan})
        EXPECT_EQ(effectiveCrop(one, t, crops), cropA);

    const std::vector withGap{content(1, 0, 5), gapRun(5, 8), content(2, 8, 12), gapRun(12, 13)};
    EXPECT_EQ(effectiveCrop(withGap, 6, crops), projectCrop);
    EXPECT_EQ(effectiveCrop(withGap, 11, crops), cropB);
    EXPECT_EQ(effectiveCrop(withGap, 99, crops), projectCrop);
    EXPECT_EQ(effectiveCrop(std::vector{content(1, 0, 5), content(2, 5, 8)}, 99, crops), cropB);
}

TEST(CropAtTime, GlidesOverFourTenthsOfASecondAtTouchingCuts)
{
    const auto crops = cropsOf({{1, cropA}, {2, cropB}});
    // The window is 0.2 s each side even for pieces shorter than that.
    for (const auto& runs : {std::vector{content(1, 0, 10), content(2, 10, 20)},
                             std::vector{content(1, 9.9, 10), content(2, 10, 10.05)}}) {
        const auto mid = effectiveCrop(runs, 10, crops);
        // 10 - (10 - 0.2) is not exactly 0.2 in doubles, so the midpoint holds to rounding.
        EXPECT_NEAR(mid.x, (cropA.x + cropB.x) / 2, 1e-12);
        EXPECT_NEAR(mid.y, (cropA.y + cropB.y) / 2, 1e-12);
        EXPECT_NEAR(mid.width, (cropA.width + cropB.width) / 2, 1e-12);
        EXPECT_NEAR(mid.height, (cropA.height + cropB.height) / 2, 1e-12);
        EXPECT_EQ(effectiveCrop(runs, 9.8, crops), cropA);
        EXPECT_EQ(effectiveCrop(runs, 10.2, crops), cropB);
    }
    const std::vector touching{content(1, 0, 10), content(2, 10, 20)};
    EXPECT_EQ(effectiveCrop(touching, 9.75, crops), cropA);
    const auto early = effectiveCrop(touching, 9.9, crops);
    EXPECT_GT(early.x, cropA.x);
    EXPECT_LT(early.x, (cropA.x + cropB.x) / 2);

    // Each piece keeps its own crop up to its edge across a 0.0015 s separation.
    const std::vector apart{content(1, 0, 10), content(2, 10.0015, 20)};
    EXPECT_EQ(effectiveCrop(apart, 9.9, crops), cropA);
    EXPECT_EQ(effectiveCrop(apart, 10.1, crops), cropB);
    const std::vector apartWithGap{content(1, 0, 10), gapRun(10, 10.0015), content(2, 10.0015, 20)};
    EXPECT_EQ(effectiveCrop(apartWithGap, 9.9, crops), cropA);
    EXPECT_EQ(effectiveCrop(apartWithGap, 10.001, crops), projectCrop);
    EXPECT_EQ(effectiveCrop(apartWithGap, 10.1, crops), cropB);
}

TEST(CropAtTime, ABlendStickingOutOfTheFrameComesBackClamped)
{
    const CropRegion wide{0.9, 0, 0.5, 1};
    const auto crops = cropsOf({{1, wide}, {2, wide}});
    const auto c = effectiveCrop(std::vector{content(1, 0, 10), content(2, 10, 20)}, 10, crops);
    EXPECT_DOUBLE_EQ(c.x, 0.9);
    EXPECT_DOUBLE_EQ(c.width, 0.1);
    const auto nanCrop = effectiveCrop(std::vector{content(1, 0, 10)}, 1,
                                       [](const std::optional<Uuid>&) { return CropRegion{nan, nan, inf, -inf}; });
    EXPECT_EQ(nanCrop, CropRegion::fullFrame());
}

} // namespace
} // namespace pal::screen_projection_test
