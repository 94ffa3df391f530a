#include "features/zoomcursor/zoom/ZoomLinePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pal {
namespace {

namespace zlp = ZoomLinePath;

// View points of a 1000 x 500 view to fractions.
QPointF toFractions(QPointF p)
{
    return {p.x() / 1000, p.y() / 500};
}

TEST(ZoomLinePath, StraightStrokeGivesProgressEvenlyByLength)
{
    std::vector<QPointF> stroke;
    for (int i = 0; i < 100; ++i)
        stroke.push_back({100 + 5.0 * i, 250});
    const auto line = zlp::linePoints(stroke, toFractions);
    ASSERT_TRUE(line.has_value());
    ASSERT_EQ(line->size(), 100u);
    for (std::size_t i = 0; i < line->size(); ++i) {
        EXPECT_NEAR((*line)[i].progress, double(i) / 99, 1e-12) << i;
        EXPECT_NEAR((*line)[i].x, (100 + 5.0 * double(i)) / 1000, 1e-12);
        EXPECT_EQ((*line)[i].y, 0.5);
    }
    EXPECT_EQ(line->front().progress, 0);
    EXPECT_EQ(line->back().progress, 1);
}

TEST(ZoomLinePath, ClicksAndTwitchesAreNoLine)
{
    const std::vector<std::vector<QPointF>> strokes{
        {},
        {{10, 10}},
        {{10, 10}, {11, 10.5}, {11.5, 11}}, // three points within 2 view points
        {{10, 10}, {13, 10}},               // 3 points long, below the 4-point minimum
    };
    for (const auto& s : strokes)
        EXPECT_FALSE(zlp::linePoints(s, toFractions).has_value()) << s.size();
}

TEST(ZoomLinePath, AxisLockedCornerStaysSharpAndLongStrokesAreResampledTo256)
{
    // An L drawn with Shift: right along y = 100, then down along x = 300.
    std::vector<QPointF> l;
    for (int i = 0; i <= 20; ++i)
        l.push_back({100 + 10.0 * i, 100});
    for (int i = 1; i <= 20; ++i)
        l.push_back({300, 100 + 10.0 * i});
    const auto smoothed = zlp::cornerPreservingSmoothed(l);
    EXPECT_EQ(smoothed[20], QPointF(300, 100));
    const auto line = zlp::linePoints(l, [](QPointF p) { return p / 1000; });
    ASSERT_TRUE(line.has_value());
    bool corner = false;
    for (const auto& p : *line)
        corner = corner || (p.x == 0.3 && p.y == 0.1);
    EXPECT_TRUE(corner);
    // A rounded turn is smoothed.
    const std::vector<QPointF> bend{{0, 0}, {10, 0}, {20, 10}};
    EXPECT_EQ(zlp::cornerPreservingSmoothed(bend)[1], QPointF(10, 2.5));

    std::vector<QPointF> spiral;
    for (int i = 0; i < 1000; ++i) {
        const double a = i * 0.05;
        spiral.push_back({500 + (50 + i * 0.3) * std::cos(a), 250 + (50 + i * 0.3) * std::sin(a)});
    }
    const auto many = zlp::linePoints(spiral, toFractions);
    ASSERT_TRUE(many.has_value());
    EXPECT_EQ(many->size(), 256u);
    EXPECT_EQ(many->front().progress, 0);
    EXPECT_EQ(many->back().progress, 1);
    for (const auto& p : *many) {
        EXPECT_GE(p.x, 0);
        EXPECT_LE(p.x, 1);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 1);
    }
}

TEST(ZoomLinePath, PolylineTools)
{
    const std::vector<QPointF> line{{0, 0}, {3, 4}, {3, 4}, {3, 10}};
    EXPECT_EQ(zlp::length(line), 11);
    EXPECT_EQ(zlp::cumulativeLengths(line), (std::vector<double>{0, 5, 5, 11}));
    EXPECT_TRUE(zlp::cumulativeLengths({}).empty());
    EXPECT_EQ(zlp::simplified(line, 5.5), (std::vector<QPointF>{{0, 0}, {3, 10}}));
    EXPECT_EQ(zlp::simplified(line, 5), (std::vector<QPointF>{{0, 0}, {3, 4}, {3, 10}}));

    const struct {
        double fraction;
        QPointF point;
    } along[] = {{-1, {0, 0}}, {0, {0, 0}}, {5.0 / 22, {1.5, 2}}, {5.0 / 11, {3, 4}}, {8.0 / 11, {3, 7}}, {1, {3, 10}}, {2, {3, 10}}};
    for (const auto& c : along) {
        const QPointF p = zlp::pointAtFraction(line, c.fraction);
        EXPECT_NEAR(p.x(), c.point.x(), 1e-12) << c.fraction;
        EXPECT_NEAR(p.y(), c.point.y(), 1e-12) << c.fraction;
    }
    EXPECT_EQ(zlp::pointAtFraction({}, 0.5), QPointF());

    const auto four = zlp::resampled(line, 3);
    ASSERT_EQ(four.size(), 3u);
    EXPECT_EQ(four[1], QPointF(3, 4.5));
    const std::vector<QPointF> still{{1, 1}, {1, 1}, {1, 1}, {1, 1}};
    EXPECT_EQ(zlp::resampled(still, 2), (std::vector<QPointF>{{1, 1}, {1, 1}}));

    // Douglas-Peucker keeps the far corner, drops the near bump; the first of equal maxima wins.
    const std::vector<QPointF> bumpy{{0, 0}, {1, 0.1}, {2, 0}, {3, 3}, {4, 0}};
    EXPECT_EQ(zlp::douglasPeucker(bumpy, 0.5), (std::vector<QPointF>{{0, 0}, {2, 0}, {3, 3}, {4, 0}}));
    EXPECT_EQ(zlp::douglasPeucker(bumpy, 0), bumpy);
    const std::vector<QPointF> twin{{0, 0}, {1, 1}, {2, 1}, {3, 0}};
    EXPECT_EQ(zlp::douglasPeucker(twin, 0.5), (std::vector<QPointF>{{0, 0}, {1, 1}, {3, 0}}));

    // Two Chaikin passes over a right angle; the ends stay.
    const std::vector<QPointF> corner{{0, 0}, {4, 0}, {4, 4}};
    const std::vector<QPointF> twice{{0, 0}, {2.25, 0}, {3.25, 0.25}, {3.75, 0.75}, {4, 1.75}, {4, 4}};
    EXPECT_EQ(zlp::chaikinSmoothed(corner), twice);
    EXPECT_EQ(zlp::chaikinSmoothed(std::vector<QPointF>{{0, 0}, {1, 1}}), (std::vector<QPointF>{{0, 0}, {1, 1}}));
}

} // namespace
} // namespace pal
