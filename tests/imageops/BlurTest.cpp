#include "platform/image/ImageBuffer.h"
#include "imageops/GaussianBlur.h"
#include "imageops/MotionBlur.h"
#include "imageops/ParallelRows.h"
#include "imageops/WideVectors.h"

#include <gtest/gtest.h>

#include <QColor>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>
#include <numbers>

namespace pal::imageops {
namespace {

QImage filled(QSize size, QRgb premultiplied)
{
    QImage image = makeImage(size);
    image.fill(premultiplied);
    return image;
}

// The spread of a plane around its centroid along x and y.
struct Moments {
    double total = 0.0;
    double meanX = 0.0;
    double meanY = 0.0;
    double sigmaX = 0.0;
    double sigmaY = 0.0;
};

Moments momentsOf(const FloatPlane& plane)
{
    Moments m;
    double sx = 0.0, sy = 0.0;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            const double v = plane.at(x, y);
            m.total += v;
            sx += v * x;
            sy += v * y;
        }
    m.meanX = sx / m.total;
    m.meanY = sy / m.total;
    double vx = 0.0, vy = 0.0;
    for (int y = 0; y < plane.height; ++y)
        for (int x = 0; x < plane.width; ++x) {
            const double v = plane.at(x, y);
            vx += v * (x - m.meanX) * (x - m.meanX);
            vy += v * (y - m.meanY) * (y - m.meanY);
        }
    m.sigmaX = std::sqrt(vx / m.total);
    m.sigmaY = std::sqrt(vy / m.total);
    return m;
}

TEST(GaussianBlur, UniformImageStaysUniformWithClampedEdges)
{
    const QRgb colour = qPremultiply(qRgba(200, 120, 40, 180));
    // Taller than one band of rows, so full-resolution blurs are done in pieces.
    const QImage source = filled(QSize(300, 600), colour);
    for (const double sigma : {0.8, 2.5, 7.0, 32.0}) {
        SCOPED_TRACE(sigma);
        const QImage blurred = gaussianBlur(source, sigma, EdgeMode::clamp);
        ASSERT_EQ(blurred.size(), source.size());
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x)
                ASSERT_EQ(blurred.pixel(x, y), colour) << x << "," << y;
    }
}

TEST(GaussianBlur, TransparentEdgesFadeAndTheResultSpreadsPastTheSource)
{
    const QImage source = filled(QSize(200, 120), qRgba(255, 255, 255, 255));
    const double sigma = 10.0;
    const QRect region = source.rect().adjusted(-40, -40, 40, 40);
    const QImage blurred = gaussianBlur(source, sigma, EdgeMode::transparent, region);
    ASSERT_EQ(blurred.size(), region.size());
    const auto alphaAt = [&](int x, int y) { return qAlpha(blurred.pixel(x - region.x(), y - region.y())); };
    // Pixel x covers [x, x + 1): its centre lies x + 0.5 from the source's left edge.
    const auto edgeProfile = [&](int x) { return 255.0 * 0.5 * std::erfc(-(x + 0.5) / (sigma * std::sqrt(2.0))); };
    EXPECT_EQ(alphaAt(100, 60), 255);
    for (const int x : {-30, -20, -10, -5, 0, 4, 9, 19})
        EXPECT_NEAR(alphaAt(x, 60), edgeProfile(x), 1.5) << x;
    EXPECT_EQ(alphaAt(-39, 60), 0);
    EXPECT_NEAR(alphaAt(0, 0), edgeProfile(0) * edgeProfile(0) / 255.0, 1.5); // a corner
    // The clamp mode keeps the same edge opaque.
    EXPECT_EQ(qAlpha(gaussianBlur(source, sigma, EdgeMode::clamp).pixel(0, 60)), 255);
}

TEST(GaussianBlur, OnePointSpreadsWithTheRequestedSigmaAndKeepsItsWeight)
{
    // Small σ filter at full resolution, large ones on a reduced grid; odd positions test that
    // the reduced grid does not depend on where the point falls in a cell.
    struct Case {
        double sigma;
        QPoint point;
    };
    for (const Case c : {Case{1.0, {60, 60}}, Case{2.0, {61, 60}}, Case{4.5, {60, 63}}, Case{9.0, {67, 61}},
                         Case{16.0, {200, 203}}, Case{32.0, {301, 299}}, Case{64.0, {600, 601}}}) {
        SCOPED_TRACE(c.sigma);
        const int side = 2 * c.point.x() + 1;
        FloatPlane point = FloatPlane::filled(side, side);
        point.at(c.point.x(), c.point.y()) = 1.0f;
        const FloatPlane blurred = gaussianBlur(point, c.sigma, EdgeMode::transparent);
        const Moments m = momentsOf(blurred);
        EXPECT_NEAR(m.total, 1.0, 1e-3);
        EXPECT_NEAR(m.sigmaX, c.sigma, 0.05 * c.sigma);
        EXPECT_NEAR(m.sigmaY, c.sigma, 0.05 * c.sigma);
        EXPECT_NEAR(m.meanX, c.point.x(), std::max(0.01, c.sigma / 6));
        EXPECT_NEAR(m.meanY, c.point.y(), std::max(0.01, c.sigma / 6));
    }
}

TEST(GaussianBlur, StaysWithinALevelOrTwoOfTheExactKernel)
{
    // Sharp squares and a diagonal line, compared with a plain separable Gaussian over ±5σ with
    // clamped edges. Every way of filtering is covered: the sampled kernel at full resolution (1.5),
    // recursive filters on cells of 2 × 2 pixels (2.5 to 8) and the coarser grids (9.5, 20). A
    // misplaced grid, a wrong σ correction or a badly started recursive filter shows as errors of
    // many levels.
    const int w = 200, h = 150;
    QImage source = makeImage(QSize(w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool square = (x / 16 + y / 16) % 2 == 0;
            const int red = std::abs(x - y) < 2 ? 255 : square ? 220 : 20;
            source.setPixel(x, y, qRgba(red, 0, 0, 255));
        }
    for (const double sigma : {1.5, 2.5, 3.0, 4.0, 5.9, 8.0, 9.5, 20.0}) {
        SCOPED_TRACE(sigma);
        const QImage blurred = gaussianBlur(source, sigma, EdgeMode::clamp);
        const int reach = int(std::ceil(5 * sigma));
        std::vector<double> weights;
        double total = 0.0;
        for (int k = -reach; k <= reach; ++k)
            total += weights.emplace_back(std::exp(-0.5 * k * k / (sigma * sigma)));
        const auto red = [&](int x, int y) { return double(qRed(source.pixel(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1)))); };
        std::vector<double> rows(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0.0;
                for (int k = -reach; k <= reach; ++k)
                    sum += weights[std::size_t(k + reach)] * red(x + k, y);
                rows[std::size_t(y) * w + x] = sum / total;
            }
        double worst = 0.0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0.0;
                for (int k = -reach; k <= reach; ++k)
                    sum += weights[std::size_t(k + reach)] * rows[std::size_t(std::clamp(y + k, 0, h - 1)) * w + x];
                worst = std::max(worst, std::abs(qRed(blurred.pixel(x, y)) - sum / total));
            }
        EXPECT_LE(worst, 2.0);
    }
}

TEST(GaussianBlur, EightBitImageKeepsItsTotal)
{
    // A bright square: its blurred total stays within rounding of the original.
    QImage source = makeImage(QSize(160, 160));
    for (int y = 70; y < 90; ++y)
        for (int x = 70; x < 90; ++x)
            source.setPixel(x, y, qRgba(255, 255, 255, 255));
    for (const double sigma : {3.0, 12.0}) {
        SCOPED_TRACE(sigma);
        const QImage blurred = gaussianBlur(source, sigma, EdgeMode::transparent);
        double total = 0.0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x)
                total += qAlpha(blurred.pixel(x, y));
        EXPECT_NEAR(total, 400.0 * 255.0, 400.0 * 255.0 * 0.01);
    }
}

TEST(GaussianBlur, RegionMatchesTheSameAreaOfTheWholeResult)
{
    QImage source = makeImage(QSize(240, 600));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, 255)));
    for (const double sigma : {2.0, 4.0, 20.0}) {
        SCOPED_TRACE(sigma);
        const QImage whole = gaussianBlur(source, sigma, EdgeMode::clamp);
        const QRect region(37, 221, 90, 140); // across the first band boundary
        const QImage part = gaussianBlur(source, sigma, EdgeMode::clamp, region);
        int worst = 0;
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x) {
                const QRgb a = part.pixel(x, y);
                const QRgb b = whole.pixel(x + region.x(), y + region.y());
                worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                  std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
            }
        EXPECT_LE(worst, 1);
    }
}

// Motion blur: which neighbours a single bright pixel reaches.
QImage pointImage(QSize size, QPoint at)
{
    QImage image = makeImage(size);
    image.setPixel(at, qRgba(255, 255, 255, 255));
    return image;
}

TEST(MotionBlur, MixesOnlyAlongTheAngle)
{
    struct Case {
        double degrees;
        bool alongRows; // true: only the point's row may change
    };
    const QPoint at(60, 40);
    for (const Case c : {Case{0.0, true}, Case{180.0, true}, Case{90.0, false}, Case{-90.0, false}}) {
        SCOPED_TRACE(c.degrees);
        const QImage source = pointImage(QSize(120, 80), at);
        // A wide line rather than a point, so the spread is measurable in 8 bits.
        QImage line = source;
        for (int d = -2; d <= 2; ++d)
            line.setPixel(c.alongRows ? at + QPoint(0, d) : at + QPoint(d, 0), qRgba(255, 255, 255, 255));
        const QImage blurred =
            motionBlur(line, 12.0, c.degrees * std::numbers::pi / 180.0, EdgeMode::transparent);
        int touchedAlong = 0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x) {
                const bool onLine = c.alongRows ? std::abs(y - at.y()) <= 2 : std::abs(x - at.x()) <= 2;
                const int alpha = qAlpha(blurred.pixel(x, y));
                if (!onLine) {
                    ASSERT_EQ(alpha, 0) << x << "," << y;
                } else if (alpha > 0) {
                    ++touchedAlong;
                }
            }
        EXPECT_GT(touchedAlong, 5 * 15); // spread along its own row or column
    }
}

TEST(MotionBlur, SpreadsOverPlusMinusRadiusAndKeepsWeight)
{
    // A vertical bar blurred horizontally: the profile across it reaches ±radius and no further.
    QImage source = makeImage(QSize(200, 20));
    for (int y = 0; y < 20; ++y)
        source.setPixel(100, y, qRgba(255, 255, 255, 255));
    const double radius = 30.0;
    const QImage blurred = motionBlur(source, radius, 0.0, EdgeMode::transparent);
    int first = -1, last = -1;
    double total = 0.0;
    for (int x = 0; x < 200; ++x) {
        const int alpha = qAlpha(blurred.pixel(x, 10));
        total += alpha;
        if (alpha > 0) {
            last = x;
            if (first < 0)
                first = x;
        }
    }
    EXPECT_GE(first, 100 - 31);
    EXPECT_LE(last, 100 + 31);
    EXPECT_LE(first, 100 - 20);
    EXPECT_NEAR(total, 255.0, 255.0 * 0.1);
}

TEST(MotionBlur, DiagonalSpreadsAlongItsLine)
{
    // Blurring a point along 45° (up and to the right on screen) lights pixels near the
    // diagonal x - x0 = -(y - y0) only.
    QImage source = makeImage(QSize(100, 100));
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            source.setPixel(50 + dx, 50 + dy, qRgba(255, 255, 255, 255));
    const QImage blurred = motionBlur(source, 20.0, std::numbers::pi / 4, EdgeMode::transparent);
    double along = 0.0, across = 0.0, total = 0.0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const double a = qAlpha(blurred.pixel(x, y));
            const double u = ((x - 50) - (y - 50)) / std::sqrt(2.0); // along up-right
            const double v = ((x - 50) + (y - 50)) / std::sqrt(2.0);
            along += a * u * u;
            across += a * v * v;
            total += a;
        }
    EXPECT_GT(std::sqrt(along / total), 4.0 * std::sqrt(across / total));
    EXPECT_NEAR(total, 9 * 255.0, 9 * 255.0 * 0.05);
}

TEST(MotionBlur, UniformImageStaysUniformWithClampedEdges)
{
    const QRgb colour = qPremultiply(qRgba(10, 200, 90, 220));
    const QImage source = filled(QSize(150, 90), colour);
    for (const double degrees : {0.0, 17.0, 45.0, 72.0, 90.0, 135.0}) {
        SCOPED_TRACE(degrees);
        const QImage blurred = motionBlur(source, 25.0, degrees * std::numbers::pi / 180.0, EdgeMode::clamp);
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x)
                ASSERT_EQ(blurred.pixel(x, y), colour) << x << "," << y;
    }
}

// The motion blur written out pixel by pixel in doubles: each line through the picture at the
// angle (sheared rows, or columns for steep angles) sampled between the two pixels it crosses,
// weighted by three boxes of half-width reach / 3 (whole pixels plus a fractional one at each
// end), and each result pixel taken between the two lines nearest it.
QImage referenceMotionBlur(const QImage& source, double radius, double angle, EdgeMode mode, QRect region)
{
    const double dx = std::cos(angle);
    const double dy = -std::sin(angle);
    const bool steep = std::abs(dy) > std::abs(dx);
    const double slope = steep ? dx / dy : dy / dx;
    const double half = radius * (steep ? std::abs(dy) : std::abs(dx)) / 3;
    const int whole = int(std::floor(half));
    const double norm = 1 / (2 * half + 1);
    std::vector<double> box(std::size_t(2 * whole + 3), norm);
    box.front() = box.back() = (half - whole) * norm;
    std::vector<double> kernel{1.0};
    for (int pass = 0; pass < 3; ++pass) {
        std::vector<double> next(kernel.size() + box.size() - 1, 0.0);
        for (std::size_t i = 0; i < kernel.size(); ++i)
            for (std::size_t k = 0; k < box.size(); ++k)
                next[i + k] += kernel[i] * box[k];
        kernel = next;
    }
    const int reach = int(kernel.size() / 2);
    const int uCount = steep ? source.height() : source.width();
    const int vCount = steep ? source.width() : source.height();
    const auto texel = [&](int u, int v, int channel) -> double {
        if (u < 0 || v < 0 || u >= uCount || v >= vCount) {
            if (mode == EdgeMode::transparent)
                return 0;
            u = std::clamp(u, 0, uCount - 1);
            v = std::clamp(v, 0, vCount - 1);
        }
        const QRgb p = steep ? source.pixel(v, u) : source.pixel(u, v);
        const int values[4] = {qBlue(p), qGreen(p), qRed(p), qAlpha(p)};
        return values[channel];
    };
    const auto shift = [&](int u) { return std::floor(slope * u); };
    const auto part = [&](int u) { return slope * u - shift(u); };
    // Line j at column u: the blur along it of its samples.
    const auto line = [&](int j, int u, int channel) {
        double sum = 0;
        for (int k = -reach; k <= reach; ++k) {
            const int w = u + k;
            const int v = j + int(shift(w));
            sum += kernel[std::size_t(k + reach)]
                   * (texel(w, v, channel) + (texel(w, v + 1, channel) - texel(w, v, channel)) * part(w));
        }
        return sum;
    };
    QImage result = makeImage(region.size());
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const int u = steep ? y : x;
            const int row = steep ? x : y;
            const int j = row - int(shift(u));
            double value[4];
            for (int c = 0; c < 4; ++c) {
                const double upper = line(j, u, c);
                value[c] = upper + (line(j - 1, u, c) - upper) * part(u);
            }
            for (int c = 0; c < 3; ++c)
                value[c] = std::min(value[c], value[3]);
            const auto byte = [](double v) { return int(std::clamp(v, 0.0, 255.0) + 0.5); };
            result.setPixel(x - region.left(), y - region.top(),
                            qRgba(byte(value[2]), byte(value[1]), byte(value[0]), byte(value[3])));
        }
    return result;
}

TEST(MotionBlur, MatchesThePixelByPixelReference)
{
    // Fine detail in every channel and a partly transparent corner, so that any change in the
    // weights, the shear or the edges shows.
    QImage source = makeImage(QSize(71, 53));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const int alpha = x + y < 20 ? 90 : 255;
            source.setPixel(x, y, qPremultiply(qRgba((x * 37 + y * 11) % 256, (x * x + 3 * y) % 256,
                                                     ((x / 4 + y / 3) % 2) * 255, alpha)));
        }
    struct Case {
        double radius;
        double degrees;
        EdgeMode mode;
        QRect region;
    };
    const Case cases[] = {
        {8.3, 0.0, EdgeMode::clamp, {}},
        {8.3, 179.91, EdgeMode::clamp, {}}, // a shear of a pixel or so over the width
        {12.0, 23.0, EdgeMode::clamp, QRect(5, 7, 40, 30)},
        {3.4, 45.0, EdgeMode::transparent, {}},
        {20.0, -63.0, EdgeMode::clamp, {}},
        {6.6, 90.0, EdgeMode::clamp, {}},
        {30.0, 101.0, EdgeMode::transparent, QRect(-10, -6, 90, 70)},
        {0.4, 10.0, EdgeMode::clamp, {}},
        {330.0, 4.0, EdgeMode::clamp, {}}, // boxes too wide for 16-bit sums
        {4.0, -88.0, EdgeMode::transparent, QRect(3, 2, 60, 1)}, // a single result line
    };
    for (const Case& c : cases) {
        const double angle = c.degrees * std::numbers::pi / 180.0;
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", " << c.degrees << " degrees");
        const QRect region = c.region.isNull() ? source.rect() : c.region;
        const QImage blurred = motionBlur(source, c.radius, angle, c.mode, region);
        const QImage expected = referenceMotionBlur(source, c.radius, angle, c.mode, region);
        ASSERT_EQ(blurred.size(), expected.size());
        int worst = 0;
        for (int y = 0; y < blurred.height(); ++y)
            for (int x = 0; x < blurred.width(); ++x) {
                const QRgb p = blurred.pixel(x, y);
                const QRgb q = expected.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                  std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            }
        EXPECT_LE(worst, 1);
    }
}

TEST(MotionBlur, WritesIntoASparePictureOnlyWhenNothingElseUsesIt)
{
    QImage source = makeImage(QSize(120, 90));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qPremultiply(qRgba((x * 9 + y) % 256, (x * y) % 256, (x + 5 * y) % 256, 255)));
    // A spare is not cleared first: leftover pixels must not show through anywhere, whichever way
    // the lines run (steep or not, short boxes, boxes too wide for 16 bits, regions past the edge)
    // and with or without wide vectors.
    struct Case {
        double radius;
        double angle;
        EdgeMode mode;
        QRect region;
    };
    const Case cases[] = {{11.0, 0.6, EdgeMode::clamp, QRect(10, 5, 100, 80)},
                          {1.2, 2.7, EdgeMode::clamp, QRect(0, 0, 120, 90)},
                          {2.0, 1.4, EdgeMode::transparent, QRect(-7, -3, 130, 99)},
                          {400.0, 0.1, EdgeMode::clamp, QRect(3, 4, 90, 60)},
                          {0.0, 0.0, EdgeMode::clamp, QRect(1, 2, 50, 40)}};
    for (const bool wideVectors : {true, false}) {
        setWideVectorsAllowed(wideVectors);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", angle " << c.angle << ", wide " << wideVectors);
            const QImage expected = motionBlur(source, c.radius, c.angle, c.mode, c.region);
            const QImage garbage = filled(c.region.size(), qRgba(200, 10, 10, 200));
            QImage spare = garbage.copy();
            const uchar* memory = spare.constBits();
            const QImage reused = motionBlur(source, c.radius, c.angle, c.mode, c.region, std::move(spare));
            EXPECT_EQ(reused, expected);
            EXPECT_EQ(reused.constBits(), memory);
        }
    }
    setWideVectorsAllowed(true);

    // A picture someone else still holds, or of another size, is left alone.
    const QRect region(10, 5, 100, 80);
    const QImage expected = motionBlur(source, 11.0, 0.6, EdgeMode::clamp, region);
    const QImage garbage = filled(region.size(), qRgba(200, 10, 10, 200));
    QImage held = garbage.copy();
    const QImage holder = held;
    const QImage fresh = motionBlur(source, 11.0, 0.6, EdgeMode::clamp, region, std::move(held));
    EXPECT_EQ(fresh, expected);
    EXPECT_NE(fresh.constBits(), holder.constBits());
    EXPECT_EQ(holder, garbage);
    EXPECT_EQ(motionBlur(source, 11.0, 0.6, EdgeMode::clamp, region, filled(QSize(99, 80), qRgba(1, 2, 3, 4))),
              expected);
}

TEST(MotionBlur, GivesTheSameBytesAtAnyThreadLimitFourLinesAtATimeOrTwo)
{
    // Lines are blurred in pairs, or fours with wide vectors, and each thread starts its own range:
    // ranges that cut a group or miss the line before them show as a difference between one thread
    // and several, and a wide path that isn't the pairs' arithmetic lane for lane as one between
    // the two.
    QImage source = makeImage(QSize(640, 401));
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qPremultiply(qRgba((x * 7 + y * 13) % 256, (x * y) % 256, (x / 5 + y) % 256,
                                                     (x + 3 * y) % 2 ? 255 : 160)));
    struct Case {
        double radius;
        double degrees;
        QRect region;
    };
    // The zoom's usual blurs are a pixel or two long: boxes of one pixel and a fraction.
    for (const Case c : {Case{14.0, 3.0, {}}, Case{9.0, 97.0, {}}, Case{20.0, 33.0, QRect(7, 11, 500, 333)},
                         Case{6.0, -41.0, QRect(-5, 3, 300, 7)}, Case{3.0, 178.0, QRect(0, 0, 640, 2)},
                         Case{1.5, 150.0, {}}, Case{2.5, -15.0, QRect(-9, 20, 600, 300)}, Case{2.0, 80.0, {}}}) {
        SCOPED_TRACE(c.degrees);
        const QRect region = c.region.isNull() ? source.rect() : c.region;
        const double angle = c.degrees * std::numbers::pi / 180.0;
        setThreadLimit(1);
        setWideVectorsAllowed(false);
        const QImage pairs = motionBlur(source, c.radius, angle, EdgeMode::clamp, region);
        setWideVectorsAllowed(true);
        const QImage alone = motionBlur(source, c.radius, angle, EdgeMode::clamp, region);
        EXPECT_EQ(alone, pairs);
        for (const int limit : {3, 4}) {
            setThreadLimit(limit);
            EXPECT_EQ(motionBlur(source, c.radius, angle, EdgeMode::clamp, region), alone) << limit << " threads";
        }
    }
    setThreadLimit(0);
}

TEST(Blurs, NoOrInvalidStrengthCopiesTheRegion)
{
    QImage source = makeImage(QSize(40, 30));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            source.setPixel(x, y, qPremultiply(qRgba(x * 6, y * 8, 90, 100 + x)));
    const QRect region(5, 4, 20, 15);
    const QImage expected = source.copy(region);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(gaussianBlur(source, 0.0, EdgeMode::clamp, region), expected);
    EXPECT_EQ(gaussianBlur(source, nan, EdgeMode::clamp, region), expected);
    EXPECT_EQ(motionBlur(source, 0.0, 0.7, EdgeMode::clamp, region), expected);
    EXPECT_EQ(motionBlur(source, -3.0, 0.7, EdgeMode::clamp, region), expected);
    EXPECT_EQ(motionBlur(source, nan, 0.7, EdgeMode::clamp, region), expected);
    EXPECT_EQ(motionBlur(source, 5.0, nan, EdgeMode::clamp, region), expected);
    // Absurd strengths still give an image of the region's size, without hanging.
    EXPECT_EQ(gaussianBlur(source, 1e12, EdgeMode::clamp, region).size(), region.size());
    EXPECT_EQ(motionBlur(source, 1e12, 0.3, EdgeMode::clamp, region).size(), region.size());
}

} // namespace
} // namespace pal::imageops
