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
    const std::optional<SoftShadow> once = roundedRectShadow(card, 20, look, ShadowReuse::once);
    ASSERT_TRUE(once);
    EXPECT_TRUE(once->image.isDetached());
    const std::optional<SoftShadow> usual = roundedRectShadow(card, 20, look);
    ASSERT_TRUE(usual);
    EXPECT_FALSE(usual->image.isDetached()) << "the usual shadow stays for the next frame";
    const QSize canvas(1920, 1080);
    EXPECT_EQ(drawn(once, canvas), drawn(usual, canvas));
    // Asked once more after the usual one, it is the same whichever way it comes.
    EXPECT_EQ(drawn(roundedRectShadow(card, 20, look, ShadowReuse::once), canvas), drawn(usual, canvas));
}

TEST(SoftShadow, ThroughAZoomTheCoarseShadowIsTheCanvasSizedOneInAFractionOfItsMemory)
{
    struct Case {
        QRectF rect;
        double radius;
        ShadowLook look;
        double zoom;
    };
    const Case cases[] = {
        {QRectF(200.05, 80.3, 300, 150), 20, {12, 8, 0.5}, 1.5},
        {QRectF(113.78, 64, 1692.44, 952), 20, {16, 8, 0.6}, 1.1},  // a 1080p card, zoomed a little
        {QRectF(57.2, 31.9, 846.1, 476), 10, {8, 4, 0.45}, 2.4},     // a hard-ish shadow, zoomed far
        {QRectF(40.5, 40.5, 400, 300), 0, {30, 12, 0.8}, 1.25},      // square corners, wide blur
    };
    for (const Case& c : cases) {
        const QTransform zoom = QTransform::fromTranslate(-c.rect.center().x() * (c.zoom - 1) / 2,
                                                          -c.rect.center().y() * (c.zoom - 1) / 2)
                                * QTransform::fromScale(c.zoom, c.zoom);
        const auto zoomed = [&](const std::optional<SoftShadow>& shadow) {
            QImage image = makeImage({1920, 1080});
            QPainter painter(&image);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(zoom);
            if (shadow)
                shadow->draw(painter);
            return image;
        };
        const std::optional<SoftShadow> full = roundedRectShadow(c.rect, c.radius, c.look);
        const std::optional<SoftShadow> coarse = coarseRoundedRectShadow(c.rect, c.radius, c.look);
        ASSERT_TRUE(full && coarse);
        EXPECT_EQ(coarse->target.size(), full->target.size()) << "both cover the same canvas area";
        EXPECT_LE(qint64(coarse->image.width()) * coarse->image.height() * 16,
                  qint64(full->image.width()) * full->image.height());
        const QImage a = zoomed(full);
        const QImage b = zoomed(coarse);
        int worst = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                worst = std::max(worst, std::abs(qAlpha(a.pixel(x, y)) - qAlpha(b.pixel(x, y))));
        EXPECT_LE(worst, 2) << c.rect.x() << " zoomed " << c.zoom;
    }
    EXPECT_FALSE(coarseRoundedRectShadow(QRectF(10, 10, 0, 50), 8, {16, 8, 0.5}));
    EXPECT_FALSE(coarseRoundedRectShadow(QRectF(10, 10, 100, 50), 8, {16, 8, 0}));
}

} // namespace
} // namespace pal
