#include "features/zoomcursor/cursor/CursorGlyph.h"
#include "features/zoomcursor/cursor/CursorGlyphView.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace pal {
namespace {

constexpr double pi = std::numbers::pi;

QPointF onCircle(QPointF centre, double radius, double degrees)
{
    const double a = degrees * pi / 180.0;
    return {centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a)};
}

TEST(CursorArc, StepsOfAtMostFifteenDegreesEndingExactlyOnTheEndPoint)
{
    const QPointF c(16, 16);
    const struct {
        const char* name;
        QPointF from, to;
        double radius;
        bool largeArc, sweep;
        std::size_t steps;
        QPointF centre;
        double drawnRadius;
    } cases[] = {
        {"quarter turn", onCircle(c, 10, 0), onCircle(c, 10, 90), 10, false, true, 6, c, 10},
        {"quarter turn the other way", onCircle(c, 10, 0), onCircle(c, 10, -90), 10, false, false, 6, c, 10},
        {"half turn", onCircle(c, 10, 180), onCircle(c, 10, 0), 10, false, true, 12, c, 10},
        {"nearly full turn", onCircle(c, 10, 0), onCircle(c, 10, 350), 10, true, true, 24, c, 10},
        {"small arc of a large circle", onCircle(c, 10, 0), onCircle(c, 10, 20), 10, false, true, 2, c, 10},
        // The radius grows until both points fit: a half circle on their distance.
        {"radius too small", QPointF(0, 0), QPointF(20, 0), 3, false, true, 12, QPointF(10, 0), 10},
        // Equal flags pick the centre on the other side, a large arc of the same circle.
        {"large arc", QPointF(0, 0), QPointF(10, 0), 10, true, true, 20, QPointF(5, -std::sqrt(75.0)), 10},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const QPointF centre = arcCenter(t.from, t.to, t.radius, t.largeArc, t.sweep);
        EXPECT_NEAR(centre.x(), t.centre.x(), 1e-9);
        EXPECT_NEAR(centre.y(), t.centre.y(), 1e-9);
        const auto points = flattenedArcPoints(t.from, t.to, t.radius, t.largeArc, t.sweep);
        ASSERT_EQ(points.size(), t.steps);
        EXPECT_EQ(points.back().x(), t.to.x());
        EXPECT_EQ(points.back().y(), t.to.y());
        QPointF previous = t.from;
        for (const QPointF& p : points) {
            EXPECT_NEAR(std::hypot(p.x() - centre.x(), p.y() - centre.y()), t.drawnRadius, 1e-9);
            // Each step turns by at most 15 degrees: its chord is at most 2 r sin(7.5°).
            EXPECT_LE(std::hypot(p.x() - previous.x(), p.y() - previous.y()),
                      2 * t.drawnRadius * std::sin(7.5 * pi / 180) + 1e-9);
            previous = p;
        }
    }
}

TEST(CursorArc, SweepTurnsClockwiseOnScreen)
{
    // From the right of the centre, a clockwise quarter (y down) passes below the centre first.
    const auto clockwise = flattenedArcPoints({10, 0}, {0, 10}, 10, false, true);
    EXPECT_GT(clockwise.front().y(), 0);
    const auto anticlockwise = flattenedArcPoints({10, 0}, {0, -10}, 10, false, false);
    EXPECT_LT(anticlockwise.front().y(), 0);
}

TEST(CursorArc, DegenerateArcsBecomeASingleStraightStep)
{
    const struct {
        const char* name;
        QPointF from, to;
        double radius;
    } cases[] = {
        {"zero radius", {1, 1}, {5, 7}, 0},
        {"negative radius", {1, 1}, {5, 7}, -3},
        {"not a number", {1, 1}, {5, 7}, std::nan("")},
        {"end point equals start", {4, 4}, {4, 4}, 5},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        const auto points = flattenedArcPoints(t.from, t.to, t.radius, false, true);
        ASSERT_EQ(points.size(), 1u);
        EXPECT_EQ(points[0], t.to);
    }
}

// Every point of the path in drawing order, curves as their end points.
std::vector<QPointF> pathPoints(const QPainterPath& path)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        if (e.type == QPainterPath::MoveToElement || e.type == QPainterPath::LineToElement
            || (e.type == QPainterPath::CurveToDataElement
                && (i + 1 == path.elementCount() || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement)))
            points.emplace_back(e.x, e.y);
    }
    return points;
}

CursorPrimitiveShape pathShape(std::vector<CursorPathCommand> commands)
{
    return CursorPrimitiveShape{CursorPathShape{std::move(commands)}};
}

TEST(CursorPrimitiveShape, PathsMapEveryPointAndKeepTheCurrentPointAcrossCommands)
{
    const double scale = 2;
    const QPointF offset(1, 3);
    const auto map = [&](double x, double y) { return QPointF(x * scale - offset.x(), y * scale - offset.y()); };

    EXPECT_TRUE(pathShape({}).path(scale, offset).isEmpty());

    // An arc that opens a path starts at the glyph origin.
    const auto arcFirst = pathPoints(pathShape({PathCircularArc{{20, 0}, 10, false, true}}).path(scale, offset));
    ASSERT_EQ(arcFirst.size(), 13u);
    EXPECT_EQ(arcFirst.front(), map(0, 0));
    EXPECT_EQ(arcFirst.back(), map(20, 0));

    // After a close the next arc starts where the closed subpath started.
    const auto afterClose = pathPoints(pathShape({PathMove{{2, 2}}, PathLine{{8, 2}}, PathLine{{8, 8}}, PathClose{},
                                                  PathCircularArc{{2, 12}, 5, false, true}})
                                           .path(scale, offset));
    // move, two lines, the closing line back to (2, 2), a move to (2, 2) starting the next
    // subpath, then 12 arc steps.
    ASSERT_EQ(afterClose.size(), 5u + 12u);
    EXPECT_EQ(afterClose[3], map(2, 2));
    EXPECT_EQ(afterClose[4], map(2, 2));
    const QPointF centre = arcCenter({2, 2}, {2, 12}, 5, false, true);
    const QPointF firstStep = afterClose[5];
    EXPECT_NEAR(std::hypot((firstStep.x() + offset.x()) / scale - centre.x(),
                           (firstStep.y() + offset.y()) / scale - centre.y()),
                5, 1e-9);

    const auto curves = pathShape({PathMove{{1, 1}}, PathCubicCurve{{9, 9}, {3, 0}, {9, 5}},
                                   PathQuadCurve{{1, 9}, {5, 12}}})
                            .path(scale, offset);
    ASSERT_EQ(curves.elementCount(), 1 + 3 + 3); // Qt stores a quadratic curve as a cubic one
    EXPECT_EQ(QPointF(curves.elementAt(1)), map(3, 0));
    EXPECT_EQ(QPointF(curves.elementAt(2)), map(9, 5));
    EXPECT_EQ(QPointF(curves.elementAt(3)), map(9, 9));
    EXPECT_EQ(QPointF(curves.elementAt(6)), map(1, 9));
}

TEST(CursorPrimitiveShape, RectanglesAndCircles)
{
    const double scale = 2;
    const QPointF offset(1, 3);
    const auto sharp = [&](double radius) {
        const QPainterPath p = CursorPrimitiveShape{CursorRectShape{{2, 3}, {5, 4}, radius}}.path(scale, offset);
        for (int i = 0; i < p.elementCount(); ++i)
            if (p.elementAt(i).type == QPainterPath::CurveToElement)
                return false;
        EXPECT_EQ(p.boundingRect(), QRectF(3, 3, 10, 8));
        return true;
    };
    EXPECT_TRUE(sharp(0));
    EXPECT_TRUE(sharp(-1));
    EXPECT_FALSE(sharp(1));

    const QPainterPath circle = CursorPrimitiveShape{CursorCircleShape{{5, 6}, 2}}.path(scale, offset);
    EXPECT_EQ(circle.boundingRect(), QRectF(5, 5, 8, 8));
}

TEST(CursorGlyph, BoundsIncludeControlPointsOfEveryLayerButNotStrokeWidths)
{
    CursorGlyph glyph;
    EXPECT_TRUE(glyph.bounds().isNull());
    glyph.outline.primitives.push_back(
        {pathShape({PathMove{{2, 2}}, PathLine{{10, 2}}}), CursorPrimitivePaint::stroke(6), CursorPrimitiveTint::white});
    glyph.body.primitives.push_back(
        {pathShape({PathMove{{4, 4}}, PathCubicCurve{{8, 4}, {4, 20}, {8, 20}}}), CursorPrimitivePaint::fill(),
         CursorPrimitiveTint::tintColor});
    glyph.detail = CursorGlyphLayer{{{CursorPrimitiveShape{CursorCircleShape{{20, 5}, 1}},
                                      CursorPrimitivePaint::fill(), CursorPrimitiveTint::white}}};
    EXPECT_EQ(glyph.bounds(), QRectF(2, 2, 19, 18));
}

// A glyph view drawn alone on a transparent image.
QImage render(const CursorGlyphView& view, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    view.paint(painter);
    return image;
}

CursorPrimitive filledRect(QRectF r, CursorPrimitiveTint tint)
{
    return {CursorPrimitiveShape{CursorRectShape{r.topLeft(), r.size(), 0}}, CursorPrimitivePaint::fill(), tint};
}

CursorPrimitive stroked(std::vector<CursorPathCommand> commands, double width)
{
    return {pathShape(std::move(commands)), CursorPrimitivePaint::stroke(width), CursorPrimitiveTint::white};
}

TEST(CursorGlyphView, PlacesTheAnchorAtTheFrameCentreAndTurnsAboutIt)
{
    CursorGlyph glyph;
    glyph.body.primitives = {filledRect({3.5, 2.5, 1, 1}, CursorPrimitiveTint::tintColor),
                             filledRect({19.5, 18.5, 1, 1}, CursorPrimitiveTint::tintColor)};
    CursorGlyphView view{glyph, 2, Qt::red, Qt::white, 1, 0, {4, 3}, 64};
    // Glyph point p lands at (p - anchor) × scale + 32.
    QImage image = render(view, {80, 80});
    EXPECT_EQ(image.pixelColor(32, 32), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(64, 64), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(48, 48).alpha(), 0);

    // A quarter turn clockwise carries (20, 19), right and below the anchor, to left and below.
    view.rotationDegrees = 90;
    image = render(view, {80, 80});
    EXPECT_EQ(image.pixelColor(32, 32), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(64, 64).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 64), QColor(Qt::red));
}

TEST(CursorGlyphView, GroupsTakeTheirColoursAndStackOutlineBodyDetail)
{
    const QColor tint(200, 30, 30);
    const QColor border(20, 200, 40);
    const QColor blue(0, 0, 255);
    const auto blueGradient = std::vector<CursorGradientStop>{{0, {0, 0, 1, 1}}, {1, {0, 0, 1, 1}}};
    // A 10-unit square with a 6-unit square in its middle; colours at both.
    const struct {
        const char* name;
        CursorGlyph glyph;
        QColor centre;
        QColor edge;
    } cases[] = {
        {"outline under body",
         {.outline = {{filledRect({0, 0, 10, 10}, CursorPrimitiveTint::white)}},
          .body = {{filledRect({2, 2, 6, 6}, CursorPrimitiveTint::white)}}},
         tint, border},
        {"detail above body",
         {.body = {{filledRect({0, 0, 10, 10}, CursorPrimitiveTint::tintColor)}},
          .detail = CursorGlyphLayer{{filledRect({2, 2, 6, 6}, CursorPrimitiveTint::tintColor)}}},
         border, tint},
        {"gradient tint without gradient data fills with the cursor colour",
         {.body = {{filledRect({0, 0, 10, 10}, CursorPrimitiveTint::gradient)}}},
         tint, tint},
        {"gradient tint outside the body fills with the border colour",
         {.outline = {{filledRect({0, 0, 10, 10}, CursorPrimitiveTint::gradient)}},
          .bodyGradientStops = blueGradient,
          .bodyGradientStart = QPointF(0, 0),
          .bodyGradientEnd = QPointF(1, 0)},
         border, border},
        {"later primitives of a group on top",
         {.body = {{filledRect({0, 0, 10, 10}, CursorPrimitiveTint::gradient),
                    filledRect({2, 2, 6, 6}, CursorPrimitiveTint::white)}},
          .bodyGradientStops = blueGradient,
          .bodyGradientStart = QPointF(0, 0),
          .bodyGradientEnd = QPointF(1, 0)},
         tint, blue},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.name);
        // Scale 4 with the anchor (5, 5) at the centre of a 40-point frame.
        const QImage image = render(CursorGlyphView{t.glyph, 4, tint, border, 1, 0, {5, 5}, 40}, {40, 40});
        EXPECT_EQ(image.pixelColor(20, 20), t.centre);
        EXPECT_EQ(image.pixelColor(3, 3), t.edge);
        EXPECT_EQ(image.pixelColor(0, 39).alpha(), 255);
    }
}

TEST(CursorGlyphView, BodyGradientSpansEachFilledPathsBoundingBox)
{
    CursorGlyph glyph;
    glyph.body.primitives = {filledRect({10, 0, 10, 4}, CursorPrimitiveTint::gradient)};
    glyph.bodyGradientStops = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
    glyph.bodyGradientStart = QPointF(0, 0);
    glyph.bodyGradientEnd = QPointF(1, 0);
    // The same shape through two different frames and anchors keeps its colours.
    for (const auto& [anchor, extent] : {std::pair{QPointF(10, 0), 100.0}, std::pair{QPointF(15, 2), 40.0}}) {
        SCOPED_TRACE(extent);
        const double scale = 4;
        const QImage image = render(CursorGlyphView{glyph, scale, Qt::black, Qt::white, 1, 0, anchor, extent},
                                    {int(extent) + 60, int(extent) + 60});
        const auto at = [&](double gx, double gy) {
            return image.pixelColor(int((gx - anchor.x()) * scale + extent / 2), int((gy - anchor.y()) * scale + extent / 2));
        };
        const QColor left = at(10.1, 2), middle = at(15, 2), right = at(19.9, 2);
        EXPECT_GT(left.red(), 245);
        EXPECT_LT(left.blue(), 10);
        EXPECT_NEAR(middle.red(), 128, 4);
        EXPECT_NEAR(middle.blue(), 128, 4);
        EXPECT_GT(right.blue(), 245);
        EXPECT_LT(right.red(), 10);
    }
}

TEST(CursorGlyphView, StrokesWidenOnlyOutsideTheBodyAndBevelPastTheMiterLimit)
{
    const auto inkedRows = [](const QImage& image, int column) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            count += image.pixelColor(column, y).alpha() > 127;
        return count;
    };
    // A horizontal line 1 unit wide at scale 10 in each group, with the border multiplier 2.
    for (const auto& [group, rows] : {std::pair{0, 20}, std::pair{1, 10}, std::pair{2, 20}}) {
        CursorGlyph glyph;
        const auto line = stroked({PathMove{{0, 5}}, PathLine{{10, 5}}}, 1);
        (group == 0 ? glyph.outline : group == 1 ? glyph.body : glyph.detail.emplace()).primitives = {line};
        const QImage image = render(CursorGlyphView{glyph, 10, Qt::black, Qt::white, 2, 0, {5, 5}, 100}, {100, 100});
        EXPECT_EQ(inkedRows(image, 50), rows) << "group " << group;
    }

    // A stroke without width draws nothing (Qt would draw a hairline).
    CursorGlyph hairline;
    hairline.outline.primitives = {stroked({PathMove{{0, 5}}, PathLine{{10, 5}}}, 0)};
    const QImage none = render(CursorGlyphView{hairline, 10, Qt::black, Qt::white, 1, 0, {5, 5}, 100}, {100, 100});
    EXPECT_EQ(inkedRows(none, 50), 0);

    // A V whose arms meet at the top, stroked 4 wide: its miter reaches 2 / sin(θ/2) above the
    // joint. Up to a ratio of 10 between miter length and width the joint is mitered, past it
    // bevelled.
    const auto reachAboveJoint = [](double degrees) {
        const double half = degrees * pi / 360.0;
        const QPointF joint(50, 40);
        CursorGlyph glyph;
        glyph.outline.primitives = {stroked({PathMove{{joint.x() - 40 * std::sin(half), joint.y() + 40 * std::cos(half)}},
                                             PathLine{joint},
                                             PathLine{{joint.x() + 40 * std::sin(half), joint.y() + 40 * std::cos(half)}}},
                                            4)};
        const QImage image = render(CursorGlyphView{glyph, 1, Qt::black, Qt::white, 1, 0, {50, 50}, 100}, {100, 100});
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > 127)
                    return joint.y() - y;
        return 0.0;
    };
    EXPECT_GT(reachAboveJoint(12), 12); // ratio 9.6: mitered, a spike of 19 whose thin tip is faint
    EXPECT_LT(reachAboveJoint(10), 2);  // ratio 11.5: bevelled at the joint
    EXPECT_LT(reachAboveJoint(0.0), 2); // a path that doubles back gets no spike
}

} // namespace
} // namespace pal
