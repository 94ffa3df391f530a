#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <limits>

#include "ui/guides/SmartGuideEngine.h"
#include "ui/guides/SmartGuideOverlay.h"

namespace pal {
namespace {

using SmartGuideEngine::Axis;
using SmartGuideEngine::Guide;
using SmartGuideEngine::snapMove;
using SmartGuideEngine::snapResize;
using SmartGuideEngine::snapTargets;

const QRectF canvas(0, 0, 1000, 600);
constexpr double t = SmartGuideEngine::threshold;

TEST(SmartGuideEngine, MoveSnapsWithinTheThresholdInclusive)
{
    // A target whose edges and centre sit far from the canvas lines: 300..400 by 250..330.
    const std::vector<QRectF> targets{QRectF(300, 250, 100, 80)};
    struct Case {
        const char* name;
        QRectF proposed;
        QRectF expected;
        std::vector<Guide> guides;
    };
    const Case cases[] = {
        {"left edge 6.0 away snaps", {306, 100, 50, 40}, {300, 100, 50, 40}, {{Axis::vertical, 300}}},
        {"left edge 6.01 away stays", {306.01, 100, 50, 40}, {306.01, 100, 50, 40}, {}},
        {"6.0 the other way snaps", {294, 100, 50, 40}, {300, 100, 50, 40}, {{Axis::vertical, 300}}},
        {"top edge snaps to the bottom", {100, 335, 50, 40}, {100, 330, 50, 40}, {{Axis::horizontal, 330}}},
        {"both axes: vertical guide first",
         {303, 247, 50, 40},
         {300, 250, 50, 40},
         {{Axis::vertical, 300}, {Axis::horizontal, 250}}},
        {"nothing near", {150, 100, 50, 40}, {150, 100, 50, 40}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = snapMove(c.proposed, targets, canvas, t);
        EXPECT_EQ(result.frame, c.expected);
        EXPECT_EQ(result.guides, c.guides);
    }
}

TEST(SmartGuideEngine, MidBeatsMaxAtEqualDistanceAndNearerAlwaysWins)
{
    // Target A is centred on x 500; target B ends at x 562.
    const std::vector<QRectF> targets{QRectF(480, 400, 40, 20), QRectF(540, 500, 22, 20)};
    // Mid 502 is 2 from A's centre, max 560 is 2 from B's end.
    const QRectF proposed(444, 100, 116, 30);
    const auto tie = snapMove(proposed, targets, canvas, t);
    EXPECT_EQ(tie.frame, QRectF(442, 100, 116, 30)) << "the centre wins the tie";
    EXPECT_EQ(tie.guides, (std::vector<Guide>{{Axis::vertical, 500}}));

    // Half a point to the right, the end is strictly nearer and wins.
    const auto nearer = snapMove(proposed.translated(0.5, 0), targets, canvas, t);
    EXPECT_EQ(nearer.guides, (std::vector<Guide>{{Axis::vertical, 562}}));
    EXPECT_EQ(nearer.frame.right(), 562);
}

TEST(SmartGuideEngine, MoveRefusesASnapThatLeavesTheBoundsAndTakesAFartherOneInside)
{
    const QRectF bounds(100, 0, 800, 600);
    // Line 99 is 4 from the left edge but would put it outside; line 108 is 5 away and fits.
    const std::vector<QRectF> targets{QRectF(40, 400, 59, 10), QRectF(108, 450, 60, 10)};
    const auto result = snapMove(QRectF(103, 100, 50, 40), targets, bounds, t);
    EXPECT_EQ(result.frame, QRectF(108, 100, 50, 40));
    EXPECT_EQ(result.guides, (std::vector<Guide>{{Axis::vertical, 108}}));

    // The far edge is checked too.
    const auto right = snapMove(QRectF(846, 100, 50, 40), {QRectF(700, 400, 201, 10)}, bounds, t);
    EXPECT_EQ(right.frame.left(), 846);
    EXPECT_TRUE(right.guides.empty());
}

TEST(SmartGuideEngine, WithoutTargetsNothingMoves)
{
    const QRectF frame(306, 100, 50, 40);
    const auto moved = snapMove(frame, {}, canvas, t);
    EXPECT_EQ(moved.frame, frame);
    EXPECT_TRUE(moved.guides.empty());
    const auto resized = snapResize(frame, {}, canvas, QSizeF(10, 10), t);
    EXPECT_EQ(resized.frame, frame);
    EXPECT_TRUE(resized.guides.empty());
}

TEST(SmartGuideEngine, ResizeMovesOnlyTheFarCornerWithinBoundsAndMinimumSize)
{
    const QRectF frame(100, 100, 50, 40);
    struct Case {
        const char* name;
        std::vector<QRectF> targets;
        QRectF bounds;
        QSizeF minimum;
        QRectF expected;
        std::vector<Guide> guides;
    };
    const Case cases[] = {
        {"both corners snap", {QRectF(154, 144, 10, 10)}, canvas, {10, 10}, {100, 100, 54, 44},
         {{Axis::vertical, 154}, {Axis::horizontal, 144}}},
        {"shrinking to the minimum is allowed", {QRectF(136, 400, 10, 10)}, canvas, {46, 10}, {100, 100, 46, 40},
         {{Axis::vertical, 146}}},
        {"below the minimum is refused", {QRectF(136, 400, 10, 10)}, canvas, {47, 10}, frame, {}},
        {"past the bounds is refused", {QRectF(154, 400, 10, 10)}, QRectF(0, 0, 152, 600), {10, 10}, frame, {}},
        {"the near bounds are not checked", {QRectF(154, 400, 10, 10)}, QRectF(120, 0, 880, 600), {10, 10},
         {100, 100, 54, 40}, {{Axis::vertical, 154}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = snapResize(frame, c.targets, c.bounds, c.minimum, t);
        EXPECT_EQ(result.frame, c.expected);
        EXPECT_EQ(result.frame.topLeft(), frame.topLeft());
        EXPECT_EQ(result.guides, c.guides);
    }
}

TEST(SmartGuideEngine, TargetsKeepTheFirstTwoAndDropUnusableElements)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    const QRectF empty(5, 5, 0, 0);
    const QRectF kept(10, 10, 5, 5);
    const std::vector<QRectF> targets =
        snapTargets(canvas, empty, {QRectF(1, 1, 0, 8), QRectF(inf, inf, 0, 0), QRectF(0, 0, inf, inf),
                                    QRectF(nan, 0, 4, 4), kept, QRectF(2, 2, 3, 0)});
    EXPECT_EQ(targets, (std::vector<QRectF>{canvas, empty, kept}));
}

TEST(SmartGuideOverlay, GuidesStayOnePointInsideTheCanvas)
{
    const QSizeF size(800, 400);
    struct Case {
        Guide guide;
        QRectF bounds;
    };
    const Case cases[] = {
        {{Axis::vertical, 0}, QRectF(-3, 0, 8, 400)},
        {{Axis::vertical, 2000}, QRectF(795, 0, 8, 400)},
        {{Axis::vertical, 300}, QRectF(296, 0, 8, 400)},
        {{Axis::horizontal, -5}, QRectF(0, -3, 800, 8)},
        {{Axis::horizontal, 399.5}, QRectF(0, 395, 800, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guide.position);
        EXPECT_EQ(smartGuidePath(c.guide, size).boundingRect(), c.bounds);
    }

    SmartGuideOverlay overlay;
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    overlay.resize(200, 100);
    overlay.setGuides({{Axis::vertical, 50}});
    QImage image(overlay.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    EXPECT_GT(qBlue(image.pixel(50, 50)), qRed(image.pixel(50, 50))) << "the soft accent line";
    EXPECT_GT(qAlpha(image.pixel(49, 50)), 150) << "inside the dark halo";
    EXPECT_EQ(qAlpha(image.pixel(53, 50)), 0);
}

}  // namespace
}  // namespace pal
