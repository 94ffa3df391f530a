#include "imageops/ColorField.h"
#include "imageops/Generators.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pal::imageops {
namespace {

ColorField grey(int width, int height, float value)
{
    ColorField field = ColorField::filled(width, height);
    for (FloatPlane* plane : {&field.red, &field.green, &field.blue})
        std::fill(plane->values.begin(), plane->values.end(), value);
    return field;
}

// Red of each column, averaged down the picture.
std::vector<double> columnMeans(const QImage& image)
{
    std::vector<double> means(std::size_t(image.width()), 0.0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            means[std::size_t(x)] += qRed(image.pixel(x, y));
    for (double& m : means)
        m /= image.height();
    return means;
}

TEST(ColorField, InterpolatesBetweenCellCentresAndHoldsTheEdgeCells)
{
    // Two cells of 100 px: black centred on x = 50, white on x = 150.
    ColorField field = grey(2, 1, 0.0f);
    field.red.at(1, 0) = field.green.at(1, 0) = field.blue.at(1, 0) = 1.0f;
    const QImage image = expandColorField(field, {200, 64}, {100.0, 0.0, 3});
    ASSERT_EQ(image.size(), QSize(200, 64));
    const auto means = columnMeans(image);
    for (int x : {0, 25, 49, 50, 100, 149, 150, 199}) {
        const double expected = 255.0 * std::clamp((x + 0.5 - 50.0) / 100.0, 0.0, 1.0);
        EXPECT_NEAR(means[std::size_t(x)], expected, 0.5) << x;
    }
    EXPECT_EQ(qAlpha(image.pixel(120, 7)), 255);
}

TEST(ColorField, DitherKeepsASlowRampFromBreakingIntoBands)
{
    // 128 → 130 over 1000 px: plain rounding would give three flat bands with steps between.
    const QImage image = expandColorField(
        [] {
            ColorField f = grey(2, 1, 128.0f / 255.0f);
            f.red.at(1, 0) = 130.0f / 255.0f;
            return f;
        }(),
        {1000, 200}, {500.0, 0.0, 11});
    const auto means = columnMeans(image);
    for (int x = 250; x < 750; x += 25) {
        const double expected = 128.0 + 2.0 * (x + 0.5 - 250.0) / 500.0;
        EXPECT_NEAR(means[std::size_t(x)], expected, 0.2) << x;
    }
    // Every pixel stays within one step of the exact value (129.002 there).
    for (int y = 0; y < image.height(); ++y)
        ASSERT_NEAR(qRed(image.pixel(500, y)), 129.0, 1.01);
}

TEST(ColorField, SpeckleIsTheNoiseAlphaLaidPixelForPixel)
{
    const ColorField field = grey(4, 4, 0.8f);
    const QImage clean = expandColorField(field, {256, 256}, {64.0, 0.0, 5});
    const QImage speckled = expandColorField(field, {256, 256}, {64.0, 0.5, 5});
    const QImage noise = noiseImage(QRect(0, 0, 256, 256), 5);
    double ratio = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int alpha = qAlpha(noise.pixel(x, y));
            if (alpha == 0) {
                ASSERT_EQ(speckled.pixel(x, y), clean.pixel(x, y));
            }
            ASSERT_LE(qRed(speckled.pixel(x, y)), qRed(clean.pixel(x, y)));
            ratio += double(qRed(speckled.pixel(x, y))) / qRed(clean.pixel(x, y));
            // Black over the colour at alpha 0.5 × noise alpha, within the dither and rounding.
            ASSERT_NEAR(qRed(speckled.pixel(x, y)), 204.0 * (1.0 - 0.5 * alpha / 255.0), 1.5);
        }
    EXPECT_NEAR(ratio / (256.0 * 256.0), 0.75, 0.01);
}

TEST(ColorField, NothingForAnEmptySizeOrAFieldWithoutCells)
{
    EXPECT_TRUE(expandColorField(grey(2, 2, 0.5f), {0, 10}, {}).isNull());
    EXPECT_TRUE(expandColorField(ColorField{}, {10, 10}, {}).isNull());
    ColorField uneven = grey(2, 2, 0.5f);
    uneven.blue = FloatPlane::filled(3, 2);
    EXPECT_TRUE(expandColorField(uneven, {10, 10}, {}).isNull());
}

} // namespace
} // namespace pal::imageops
