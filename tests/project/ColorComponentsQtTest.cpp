#include "project/ColorComponentsQt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {

TEST(ColorComponentsQt, PickedColoursBecomeStoredComponents)
{
    struct Case {
        const char* name;
        QColor color;
        ColorComponents expected;
    };
    const Case cases[] = {
        {"rgb", QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f), {0.25, 0.5, 0.75, 0.5}},
        {"8-bit rgb", QColor(255, 0, 51, 255), {1, 0, 0.2, 1}},
        {"hsv", QColor::fromHsvF(1.0f / 3, 1, 1), {0, 1, 0, 1}},
        {"cmyk", QColor::fromCmykF(1, 0, 0, 0), {0, 1, 1, 1}},
        {"extended keeps out-of-range", QColor::fromRgbF(1.25f, -0.25f, 0.5f, 1), {1.25, -0.25, 0.5, 1}},
        {"invalid", QColor(), {0, 0, 0, 1}},
    };
    for (const auto& c : cases) {
        const ColorComponents out = colorComponents(c.color);
        EXPECT_NEAR(out.red, c.expected.red, 1e-4) << c.name;
        EXPECT_NEAR(out.green, c.expected.green, 1e-4) << c.name;
        EXPECT_NEAR(out.blue, c.expected.blue, 1e-4) << c.name;
        EXPECT_NEAR(out.opacity, c.expected.opacity, 1e-4) << c.name;
    }
}

TEST(ColorComponentsQt, StoredColoursPaintAsTheyStand)
{
    const ColorComponents stored[] = {{0.09, 0.09, 0.11, 1}, {1.5, -0.25, 0.5, 0.35}, {0, 0, 0, 0}};
    for (const auto& color : stored) {
        const ColorComponents back = colorComponents(qColor(color));
        EXPECT_NEAR(back.red, color.red, 1e-4);
        EXPECT_NEAR(back.green, color.green, 1e-4);
        EXPECT_NEAR(back.blue, color.blue, 1e-4);
        EXPECT_NEAR(back.opacity, color.opacity, 1e-4);
    }
}

TEST(ColorComponentsQt, PaintableColoursStayWithinTheUnitRange)
{
    const struct {
        ColorComponents stored;
        QRgb painted;
    } cases[] = {
        {{0.2, 0.4, 0.6, 1}, qRgba(51, 102, 153, 255)},
        {{1.5, -0.25, 0.5, 2}, qRgba(255, 0, 128, 255)},
        {{std::nan(""), 1, 0, std::nan("")}, qRgba(0, 255, 0, 0)},
    };
    for (const auto& c : cases) {
        const QColor color = paintableQColor(c.stored);
        EXPECT_EQ(color.spec(), QColor::Rgb);
        EXPECT_EQ(color.rgba(), c.painted);
    }
}

} // namespace
} // namespace pal
