#include "imageops/ScaledDraw.h"

#include "imageops/WideVectors.h"
#include "platform/image/ImageBuffer.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

namespace pal::imageops {
namespace {

// An opaque picture whose neighbouring pixels all differ, in every channel, so that any sample
// taken in the wrong place or with the wrong weight shows.
QImage detailed(QSize size, QImage::Format format)
{
    QImage image(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, ((x ^ y) * 29) % 256));
    return image;
}

// Bilinear sampling worked out in doubles: the target pixel's centre mapped back, the four source
// pixels around it inside `sampled`, edges extended.
QRgb expectedPixel(const QImage& source, const QRect& sampled, const QTransform& map, int x, int y)
{
    const QPointF at = map.inverted().map(QPointF(x + 0.5, y + 0.5)) - QPointF(0.5, 0.5);
    const double u = std::clamp(at.x(), double(sampled.left()), double(sampled.right()));
    const double v = std::clamp(at.y(), double(sampled.top()), double(sampled.bottom()));
    const int x0 = int(std::floor(u));
    const int y0 = int(std::floor(v));
    const int x1 = std::min(x0 + 1, sampled.right());
    const int y1 = std::min(y0 + 1, sampled.bottom());
    const double fx = u - x0;
    const double fy = v - y0;
    const auto channel = [&](int (*part)(QRgb)) {
        const double top = part(source.pixel(x0, y0)) * (1 - fx) + part(source.pixel(x1, y0)) * fx;
        const double bottom = part(source.pixel(x0, y1)) * (1 - fx) + part(source.pixel(x1, y1)) * fx;
        return int(std::lround(top * (1 - fy) + bottom * fy));
    };
    return qRgba(channel(qRed), channel(qGreen), channel(qBlue), channel(qAlpha));
}

int largestDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)),
                     std::abs(qAlpha(a) - qAlpha(b))});
}

struct ScaleCase {
    std::string name;
    QTransform map;
    QRect sampled;
    QRect area;
    QImage::Format sourceFormat = imageFormat;
};

void PrintTo(const ScaleCase& c, std::ostream* os)
{
    *os << c.name;
}

class ScaledDrawTest : public testing::TestWithParam<ScaleCase> {};

// Every pixel of the area is the bilinear sample (to the weights' 1/128 steps), the pixels around
// it are untouched, and the result agrees with Qt's own smooth drawing of the same map (whose
// weights are coarser still and its rounding differs with the processor's vector paths), which the
// zoomed card was drawn with before. A sample half a pixel off differs by over a hundred levels on
// this picture. The processor's wider vectors, where it has them, give the same bytes as the
// narrower path.
TEST_P(ScaledDrawTest, SamplesEveryPixelOfTheAreaBilinearly)
{
    const ScaleCase& c = GetParam();
    const QImage source = detailed(QSize(97, 61), c.sourceFormat);
    QImage target(160, 120, imageFormat);
    target.fill(qRgb(1, 2, 3));

    ASSERT_TRUE(drawScaledOpaque(target, c.area, source, c.sampled, c.map));

    QImage byQt(target.size(), imageFormat);
    byQt.fill(qRgb(1, 2, 3));
    {
        QPainter painter(&byQt);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(c.area);
        painter.setTransform(c.map);
        painter.drawImage(QRectF(c.sampled), source, QRectF(c.sampled));
    }
    // Qt draws nothing beyond the rect, and its edge pixels are partly covered: it is compared a
    // pixel inside. A map that only moves the picture Qt puts on whole pixels without sampling.
    const QRectF insideForQt = QRectF(c.sampled).adjusted(1, 1, -1, -1);
    const QTransform back = c.map.inverted();

    int worst = 0;
    int worstAgainstQt = 0;
    for (int y = 0; y < target.height(); ++y)
        for (int x = 0; x < target.width(); ++x) {
            const QRgb got = target.pixel(x, y);
            if (!c.area.contains(x, y)) {
                ASSERT_EQ(got, qRgb(1, 2, 3)) << "outside the area at " << x << "," << y;
                continue;
            }
            worst = std::max(worst, largestDifference(got, expectedPixel(source, c.sampled, c.map, x, y)));
            if (c.map.type() > QTransform::TxTranslate && insideForQt.contains(back.map(QPointF(x + 0.5, y + 0.5))))
                worstAgainstQt = std::max(worstAgainstQt, largestDifference(got, byQt.pixel(x, y)));
        }
    EXPECT_LE(worst, 2);
    EXPECT_LE(worstAgainstQt, 4);

    QImage narrow(target.size(), imageFormat);
    narrow.fill(qRgb(1, 2, 3));
    setWideVectorsAllowed(false);
    ASSERT_TRUE(drawScaledOpaque(narrow, c.area, source, c.sampled, c.map));
    setWideVectorsAllowed(true);
    EXPECT_EQ(narrow, target);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, ScaledDrawTest,
    testing::Values(
        ScaleCase{"same_size_moved_by_a_fraction", QTransform::fromTranslate(10.3, 7.6), QRect(0, 0, 97, 61),
                  QRect(20, 20, 70, 40)},
        ScaleCase{"zoomed_in_over_the_whole_target", QTransform::fromScale(2.37, 2.37) * QTransform::fromTranslate(-31.2, -17.9),
                  QRect(0, 0, 97, 61), QRect(0, 0, 160, 120)},
        ScaleCase{"shrunk", QTransform::fromScale(0.71, 0.71) * QTransform::fromTranslate(33.5, 41.25), QRect(0, 0, 97, 61),
                  QRect(40, 45, 60, 38)},
        ScaleCase{"stretched_unevenly_from_rgb32", QTransform::fromScale(1.6, 1.15) * QTransform::fromTranslate(4, 9),
                  QRect(0, 0, 97, 61), QRect(3, 5, 150, 70), QImage::Format_RGB32},
        // A crop: samples stop at its edge however far the area reaches beyond it.
        ScaleCase{"cropped_with_edges_extended", QTransform::fromScale(3.1, 3.1) * QTransform::fromTranslate(-60, -40),
                  QRect(21, 14, 30, 25), QRect(0, 0, 160, 120)},
        // A crop of one pixel has no neighbour to mix with: it fills the area alone.
        ScaleCase{"one_pixel_crop", QTransform::fromScale(40, 40) * QTransform::fromTranslate(-390, -410),
                  QRect(10, 10, 1, 1), QRect(0, 0, 160, 120)},
        ScaleCase{"area_partly_off_the_target", QTransform::fromScale(1.9, 1.9) * QTransform::fromTranslate(-5, -3),
                  QRect(0, 0, 97, 61), QRect(-30, 90, 400, 100)}),
    [](const testing::TestParamInfo<ScaleCase>& info) { return info.param.name; });

// Maps it cannot take leave the target as it was, for the caller to draw another way.
TEST(ScaledDraw, RefusesTurnedFlippedOrTiltedMapsAndOtherFormats)
{
    const QImage source = detailed(QSize(40, 30), imageFormat);
    const QImage blank = [] {
        QImage image(64, 48, imageFormat);
        image.fill(Qt::white);
        return image;
    }();
    QTransform tilted;
    tilted.setMatrix(1, 0, 0.001, 0, 1, 0, 0, 0, 1);
    const struct {
        const char* name;
        QTransform map;
        QImage::Format sourceFormat;
    } refused[] = {
        {"turned", QTransform().rotate(10), imageFormat},
        {"flipped", QTransform::fromScale(-1, 1) * QTransform::fromTranslate(40, 0), imageFormat},
        {"tilted", tilted, imageFormat},
        {"sixteen-bit source", QTransform::fromScale(1.5, 1.5), QImage::Format_RGB16},
    };
    for (const auto& c : refused) {
        QImage target = blank;
        EXPECT_FALSE(drawScaledOpaque(target, target.rect(), source.convertToFormat(c.sourceFormat), source.rect(), c.map))
            << c.name;
        EXPECT_EQ(target, blank) << c.name;
    }
}

} // namespace
} // namespace pal::imageops
