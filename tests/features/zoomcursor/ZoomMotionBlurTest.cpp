#include "features/zoomcursor/cursor/CursorSmoother.h"
#include "features/zoomcursor/zoom/ApplyZoomMotionBlur.h"
#include "features/zoomcursor/zoom/ZoomMotionBlurEffect.h"

#include <QColor>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {

// A threshold zoom at scale 2 whose centre moved by `step` of the frame width since the previous frame.
ZoomMotionBlurEffect panBlur(QSizeF canvas, double step, double intensity = 0.2,
                             ZoomCenterSpace previousSpace = ZoomCenterSpace::source, double scale = 2)
{
    const ZoomState now{scale, {0.5 + step, 0.5}, ZoomCenterSpace::source, 2, 0.25};
    ZoomState before = now;
    before.center = {0.5, 0.5};
    before.centerSpace = previousSpace;
    return ZoomMotionBlurEffect::forZoom(now, {before, intensity}, ScreenMotionPose::identity(),
                                         QRectF(QPointF(), canvas), canvas, CropRegion::fullFrame());
}

TEST(ZoomMotionBlur, RadiusFromTheApparentDisplacementScaledToTheCanvasHeight)
{
    const double opacity = 0.32 * std::pow(0.2, 1.1);
    const ZoomMotionBlurEffect hd = panBlur({1920, 1080}, 0.01);
    EXPECT_NEAR(hd.radius, 3.072, 1e-9);
    EXPECT_NEAR(hd.angle, M_PI, 1e-12); // the picture moves left as the centre moves right
    EXPECT_NEAR(hd.echoOffset.x(), -1.25 * 3.072, 1e-9);
    EXPECT_NEAR(hd.echoOffset.y(), 0, 1e-12);
    EXPECT_NEAR(hd.echoOpacity, opacity, 1e-12);

    const ZoomMotionBlurEffect uhd = panBlur({3840, 2160}, 0.01);
    EXPECT_NEAR(uhd.radius, 6.144, 1e-9);
    EXPECT_NEAR(uhd.echoOpacity, opacity, 1e-12);

    // Full intensity is capped at 96 reference units.
    EXPECT_NEAR(panBlur({1920, 1080}, 0.2, 1).radius, 96, 1e-9);
    EXPECT_NEAR(panBlur({3840, 2160}, 0.2, 1).radius, 192, 1e-9);
}

TEST(ZoomMotionBlur, NoBlurCases)
{
    const struct {
        const char* name;
        ZoomMotionBlurEffect effect;
    } cases[] = {
        {"at rest", panBlur({1920, 1080}, 0)},
        {"no intensity", panBlur({1920, 1080}, 0.01, 0)},
        {"centre space changed", panBlur({1920, 1080}, 0.01, 0.2, ZoomCenterSpace::canvas)},
        {"not zoomed", panBlur({1920, 1080}, 0.01, 0.2, ZoomCenterSpace::source, 1.0001)},
        {"no canvas", panBlur({1920, 0}, 0.01)},
        {"inside the dead zone", panBlur({1920, 1080}, 0.9 / 1920)}, // 0.9 reference units
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.effect, ZoomMotionBlurEffect::none()) << c.name;
    EXPECT_GT(panBlur({1920, 1080}, 1.5 / 1920, 1).radius, 0.1); // 1.5 units, past the dead zone
}

TEST(ZoomMotionBlur, TiltedScreenBlursAlongItsOnScreenMotion)
{
    const ZoomState now{2, {0.51, 0.5}, ZoomCenterSpace::source, 2, 0.25};
    ZoomState before = now;
    before.center = {0.5, 0.5};
    const QSizeF canvas(1920, 1080);
    const QRectF frame(0, 0, 1920, 1080);
    ScreenMotionPose spun;
    spun.spinZ = 90; // the card turned a quarter: a horizontal pan shows vertical on screen
    const auto effect = ZoomMotionBlurEffect::forZoom(now, {before, 0.5}, spun, frame, canvas, CropRegion::fullFrame());
    EXPECT_GT(effect.radius, 0);
    EXPECT_NEAR(std::abs(std::sin(effect.angle)), 1, 1e-6);
}

TEST(CursorMotionBlur, NoBlurForSmallStepsAndASoftCapForLargeOnes)
{
    const struct {
        double step;
        double intensity;
        double size;
        double radius;
    } cases[] = {
        {0.3, 1, 1, 0},           // below 0.35 units
        {10, 1, 1, 0},            // the first 10 units give no blur
        {12, 0, 1, 0},            // no motion intensity
        {12, 1, 1, 2},            // (0.78 + 0.22) * 2, below the knee 3.1
        {12, 0.5, 1, 0.61 * 2},
    };
    for (const auto& c : cases) {
        const auto effect = CursorSmoother::motionBlurEffect({100 + c.step, 50}, {100, 50}, c.intensity, 0.2, c.size);
        EXPECT_NEAR(effect.radius, c.radius, 1e-12) << c.step << " " << c.intensity;
        if (c.radius == 0) {
            EXPECT_EQ(effect, ZoomMotionBlurEffect::none());
        }
    }
    for (double size : {0.2, 1.0, 3.0}) {
        const double cap = 4 * std::pow(std::max(size, 0.5), 0.25);
        for (double step : {15.0, 40.0, 400.0, 1e6}) {
            const auto effect = CursorSmoother::motionBlurEffect({0, 0}, {step, step}, 1, 0.24, size);
            EXPECT_GT(effect.radius, 3.1 * std::pow(std::max(size, 0.5), 0.25) - 1e-9);
            EXPECT_LE(effect.radius, cap) << size << " " << step;
            EXPECT_GE(effect.echoOpacity, 0);
            EXPECT_LE(effect.echoOpacity, 1);
        }
    }
    // The echo trails behind the motion: the pointer moved right, the echo sits to its left.
    const auto right = CursorSmoother::motionBlurEffect({130, 50}, {100, 50}, 1, 0.2, 1);
    EXPECT_LT(right.echoOffset.x(), 0);
    EXPECT_NEAR(right.angle, 0, 1e-12);
}

QImage stripe()
{
    QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(30, 0, 4, 32, QColor(255, 255, 255));
    return image;
}

TEST(ApplyZoomMotionBlur, NothingToDoReturnsTheSameImage)
{
    const QImage image = stripe();
    const QRectF all(0, 0, 64, 32);
    EXPECT_EQ(applyZoomMotionBlur(image, 0, 0, all).cacheKey(), image.cacheKey());
    EXPECT_EQ(applyZoomMotionBlur(image, -3, 0, all).cacheKey(), image.cacheKey());
    EXPECT_EQ(applyZoomMotionBlur(image, 5, 0, QRectF()).cacheKey(), image.cacheKey());
    EXPECT_EQ(applyZoomMotionBlur(image, 5, 0, QRectF(0, 0, INFINITY, 32)).cacheKey(), image.cacheKey());
    EXPECT_EQ(applyZoomMotionBlur(image, std::nan(""), 0, all).cacheKey(), image.cacheKey());
}

TEST(ApplyZoomMotionBlur, SmearsAlongTheAngleWithoutPullingInTransparency)
{
    const QImage image = stripe();
    const QImage horizontal = applyZoomMotionBlur(image, 20, 0, QRectF(0, 0, 64, 32));
    ASSERT_EQ(horizontal.size(), image.size());
    // Spread sideways: the stripe is dimmer and its neighbours lighter; every row alike.
    EXPECT_LT(qRed(horizontal.pixel(31, 16)), 250);
    EXPECT_GT(qRed(horizontal.pixel(26, 16)), 5);
    EXPECT_EQ(horizontal.pixel(26, 2), horizontal.pixel(26, 29));
    // The far edges stay opaque blue.
    EXPECT_EQ(qAlpha(horizontal.pixel(0, 0)), 255);
    EXPECT_EQ(qBlue(horizontal.pixel(63, 31)), 255);

    // Blurred along the stripe, nothing changes.
    const QImage vertical = applyZoomMotionBlur(image, 20, M_PI / 2, QRectF(0, 0, 64, 32));
    for (int x : {0, 29, 30, 33, 34, 63})
        EXPECT_EQ(vertical.pixel(x, 16), image.pixel(x, 16)) << x;

    // The result is cropped to the rect.
    const QImage cropped = applyZoomMotionBlur(image, 20, 0, QRectF(16, 8, 32, 16));
    ASSERT_EQ(cropped.size(), QSize(32, 16));
    EXPECT_EQ(cropped.pixel(10, 4), horizontal.pixel(26, 12));
}

} // namespace
} // namespace pal
