#include "render/compositor/SoftShadow.h"

#include "platform/image/ImageBuffer.h"
#include "ui/surfaces/Shapes.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <cmath>

namespace pal {
namespace {

// The shadow drawn alone on a transparent canvas.
QImage drawn(const std::optional<SoftShadow>& shadow, QSize canvas = {800, 600})
{
    QImage image = makeImage(canvas);
    QPainter painter(&image);
    if (shadow)
        shadow->draw(painter);
    return image;
}

double alphaAt(const QImage& image, double x, double y)
{
    return qAlpha(image.pixel(int(x), int(y))) / 255.0;
}

// Share of a unit Gaussian beyond d deviations.
double tail(double d)
{
    return 0.5 * std::erfc(d / std::sqrt(2.0));
}

TEST(SoftShadow, IsTheShapeBlurredByItsDeviationAndMovedDown)
{
    const QRectF rect(200, 150, 400, 240);
    const ShadowLook look{16, 8, 0.4};
    const auto paintRect = [&](QPainter& p) { p.fillRect(rect, Qt::black); };
    // The cached rounded rect and the painted silhouette are two ways to the same shadow.
    for (const auto& shadow : {roundedRectShadow(rect, 0, look), silhouetteShadow(rect, look, paintRect)}) {
        ASSERT_TRUE(shadow);
        const QImage image = drawn(shadow);
        const double bottom = rect.bottom() + look.offset;
        EXPECT_NEAR(alphaAt(image, 400, 270 + look.offset), 0.4, 0.01);       // under the middle
        EXPECT_NEAR(alphaAt(image, 400, bottom - 0.5), 0.4 * 0.5, 0.015);     // on the moved edge
        EXPECT_NEAR(alphaAt(image, 400, bottom + 16 - 0.5), 0.4 * tail(1), 0.012);
        EXPECT_NEAR(alphaAt(image, 400, bottom + 32 - 0.5), 0.4 * tail(2), 0.01);
        EXPECT_NEAR(alphaAt(image, 400, rect.top() + look.offset - 0.5), 0.4 * 0.5, 0.015);
        EXPECT_NEAR(alphaAt(image, 400, rect.top() - 0.5), 0.4 * tail(0.5), 0.015); // above: less, not more
        EXPECT_EQ(qRed(image.pixel(400, 270)), 0); // black
    }
}

TEST(SoftShadow, NothingWithoutOpacityOrArea)
{
    const QRectF rect(10, 10, 100, 50);
    EXPECT_FALSE(roundedRectShadow(rect, 8, {16, 8, 0}));
    EXPECT_FALSE(roundedRectShadow(QRectF(10, 10, 0, 50), 8, {16, 8, 0.5}));
    EXPECT_FALSE(roundedRectShadow(rect, 8, {std::nan(""), 8, 0.5}));
    EXPECT_TRUE(roundedRectShadow(rect, 8, {0, 8, 0.5})); // a hard shadow is still a shadow
}

TEST(SoftShadow, RoundedCornersCutTheCorner)
{
    const QRectF rect(100, 100, 300, 200);
    const ShadowLook sharp{0, 0, 1};
    const QImage square = drawn(roundedRectShadow(rect, 0.5, sharp));
    const QImage rounded = drawn(roundedRectShadow(rect, 40, sharp));
    EXPECT_GT(alphaAt(square, 101, 101), 0.99);
    EXPECT_LT(alphaAt(rounded, 101, 101), 0.01);
    EXPECT_GT(alphaAt(rounded, 250, 101), 0.99);
}

TEST(SoftShadow, MovingByWholePixelsMovesTheSameShadow)
{
    const ShadowLook look{12, 8, 0.5};
    const QImage here = drawn(roundedRectShadow(QRectF(100.25, 80.5, 300, 150), 20, look));
    const QImage there = drawn(roundedRectShadow(QRectF(137.25, 91.5, 300, 150), 20, look));
    EXPECT_EQ(here.copy(0, 0, 700, 500), there.copy(37, 11, 700, 500));
}

TEST(SoftShadow, AShadowKeptStaysWhileACardMovingByFractionsAsksForNewOnes)
{
    // A zoom's edge snap moves the card by fractions of a pixel each frame: every frame is a new
    // shadow of the same size. One a caller still holds must not change under it.
    const ShadowLook look{12, 8, 0.5};
    const auto shadowAt = [&](double x) { return roundedRectShadow(QRectF(x, 80.5, 300, 150), 20, look); };
    const std::optional<SoftShadow> kept = shadowAt(100.1);
    ASSERT_TRUE(kept);
    const QImage before = kept->image.copy();
    for (int frame = 1; frame <= 12; ++frame)
        ASSERT_TRUE(shadowAt(100.1 + frame * 0.03));
    EXPECT_EQ(kept->image, before);
    // Asked for again, the same shadow is drawn (now from the cache).
    EXPECT_EQ(drawn(shadowAt(100.1)), drawn(kept));
}

TEST(SoftShadow, AShadowDrawnOnceIsTheSameAndNothingHoldsItAfterwards)
{
    // The compositor draws an unzoomed card's shadow once into the layers it keeps; a picture of
    // the card's size left in the cache or the thread's scratch would only take memory.
    const ShadowLook look{16, 8, 0.6};
    const QRectF card(113.78, 64, 1692.44, 952);
    const std::optional<SoftShadow> once = roundedRectShadow(card, 20, look, 0, ShadowReuse::once);
    ASSERT_TRUE(once);
    EXPECT_TRUE(once->image.isDetached());
    const std::optional<SoftShadow> usual = roundedRectShadow(card, 20, look);
    ASSERT_TRUE(usual);
    EXPECT_FALSE(usual->image.isDetached()) << "the usual shadow stays for the next frame";
    const QSize canvas(1920, 1080);
    EXPECT_EQ(drawn(once, canvas), drawn(usual, canvas));
    // Asked once more after the usual one, it is the same whichever way it comes.
    EXPECT_EQ(drawn(roundedRectShadow(card, 20, look, 0, ShadowReuse::once), canvas), drawn(usual, canvas));
}

TEST(SoftShadow, UnderAZoomACardMovingByFractionsReusesAShadowPerStepPlacedOnTheCard)
{
    const ShadowLook look{12, 8, 0.5};
    const QTransform zoom = QTransform::fromScale(1.5, 1.5);
    const auto zoomed = [&](const std::optional<SoftShadow>& shadow) {
        QImage image = makeImage({1000, 800});
        QPainter painter(&image);
        painter.setTransform(zoom);
        if (shadow)
            shadow->draw(painter);
        return image;
    };
    const auto shadowAt = [&](double x, double step) { return roundedRectShadow(QRectF(x, 80.3, 300, 150), 20, look, step); };
    const std::optional<SoftShadow> first = shadowAt(200.05, 0.5);
    ASSERT_TRUE(first);
    // Up to 200.23: all nearest to 200.0.
    for (int frame = 1; frame <= 9; ++frame) {
        const double x = 200.05 + frame * 0.02;
        const std::optional<SoftShadow> moved = shadowAt(x, 0.5);
        ASSERT_TRUE(moved);
        // The same picture, moved with the card.
        EXPECT_EQ(moved->image.cacheKey(), first->image.cacheKey()) << frame;
        EXPECT_NEAR(moved->target.left() - first->target.left(), x - 200.05, 1e-9) << frame;
        EXPECT_EQ(moved->target.top(), first->target.top());
        // Drawn through the zoom it is the shadow made for exactly that place, to within a step.
        const QImage stepped = zoomed(moved);
        const QImage exact = zoomed(shadowAt(x, 0));
        int worst = 0;
        for (int y = 0; y < exact.height(); y += 3)
            for (int px = 0; px < exact.width(); px += 3)
                worst = std::max(worst, std::abs(qAlpha(stepped.pixel(px, y)) - qAlpha(exact.pixel(px, y))));
        EXPECT_LE(worst, 2) << frame;
    }
    // Half a pixel on is the next step's shadow; without a step every fraction is its own.
    EXPECT_NE(shadowAt(200.55, 0.5)->image.cacheKey(), first->image.cacheKey());
    EXPECT_NE(shadowAt(200.07, 0)->image.cacheKey(), shadowAt(200.09, 0)->image.cacheKey());
}

} // namespace
} // namespace pal
