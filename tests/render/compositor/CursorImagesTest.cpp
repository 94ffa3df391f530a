#include "render/compositor/CursorImages.h"

#include "features/overlays/KeyboardLabel.h"
#include "features/overlays/KeyboardShortcutOverlay.h"
#include "features/zoomcursor/cursor/CursorGlyphLibrary.h"

#include <gtest/gtest.h>

#include <QTransform>

#include <cmath>

namespace pal {
namespace {

// Largest difference of any channel between two pictures of one size.
int largestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

TEST(CursorImages, UpDownResizeIsTheResizeGlyphTurnedAQuarter)
{
    CursorSettings settings;
    settings.style = CursorStyleID::classic;
    const CursorPictures pictures(settings, CursorGlyphLibrary::shared());
    const CursorPicture across = pictures.cursorImage(CursorType::resizeLeftRight, 44);
    const CursorPicture upright = pictures.cursorImage(CursorType::resizeUpDown, 44);
    ASSERT_EQ(across.image.size(), QSize(88, 88));
    ASSERT_EQ(upright.image.size(), across.image.size());
    EXPECT_EQ(upright.hotspot, QPointF(44, 44));
    const QImage turned = across.image.transformed(QTransform().rotate(90));
    EXPECT_LE(largestDifference(upright.image, turned), 12);
    EXPECT_GT(largestDifference(upright.image, across.image), 100);
}

TEST(CursorImages, VectorGlyphIsShiftedSoItsPictureLandsOnWholePixels)
{
    CursorSettings settings;
    settings.style = CursorStyleID::classic;
    const CursorPictures pictures(settings, CursorGlyphLibrary::shared());
    const CursorPicture unshifted = pictures.cursorImage(CursorType::arrow, 22);
    // Points far from the origin too: the shift is only the fraction of a pixel the corner misses by.
    for (const QPointF at : {QPointF(100.5, 40.25), QPointF(960, 540), QPointF(1731.8, 12.01), QPointF(3.99, 2000.5)}) {
        SCOPED_TRACE(::testing::Message() << at.x() << ", " << at.y());
        const CursorPicture shifted = pictures.cursorImage(CursorType::arrow, 22, at);
        EXPECT_EQ(shifted.image.size(), QSize(44, 44));
        const QPointF corner = at - shifted.hotspot;
        EXPECT_NEAR(corner.x(), std::round(corner.x()), 1e-9);
        EXPECT_NEAR(corner.y(), std::round(corner.y()), 1e-9);
        const QPointF shift = shifted.hotspot - unshifted.hotspot;
        EXPECT_TRUE(shift.x() >= 0 && shift.x() < 1 && shift.y() >= 0 && shift.y() < 1) << shift.x() << ", " << shift.y();
    }
}

TEST(CursorImages, SystemCursorBorderIsLimitedAndCanBeOff)
{
    const auto picture = [](std::optional<double> border) {
        CursorSettings settings;
        settings.systemBorderWidth = border;
        return CursorPictures(settings, CursorGlyphLibrary::shared()).cursorImage(CursorType::arrow, 44).image;
    };
    // 6 points is held at 4, and nothing or less is no border.
    EXPECT_EQ(picture(6), picture(4));
    EXPECT_EQ(picture(0), picture(-2));
    EXPECT_NE(picture(0), picture(std::nullopt));
    EXPECT_EQ(picture(1), picture(std::nullopt));
    EXPECT_GT(picture(4).width(), picture(1).width());
}

TEST(CursorImages, SystemCursorHotspotIsTheArrowsTip)
{
    const CursorSettings settings;
    const CursorPicture arrow = CursorPictures(settings, CursorGlyphLibrary::shared()).cursorImage(CursorType::arrow, 44);
    // The tip is the arrow's first opaque pixel in its top-left corner.
    const QPoint tip = arrow.hotspot.toPoint();
    EXPECT_GT(qAlpha(arrow.image.pixel(tip + QPoint(2, 4))), 200);
    EXPECT_LT(qAlpha(arrow.image.pixel(tip + QPoint(-3, -3))), 100);
}

TEST(CursorImages, TinyCursorIsADot)
{
    const CursorSettings settings;
    const CursorPicture dot = CursorPictures(settings, CursorGlyphLibrary::shared()).cursorImage(CursorType::arrow, 0.8);
    // One pixel across plus a border of 1 × 0.8 / 22 on each side, inside the shadow's margin.
    ASSERT_FALSE(dot.image.isNull());
    EXPECT_EQ(dot.image.width(), dot.image.height());
    EXPECT_EQ(dot.hotspot, QPointF(dot.image.width() / 2.0, dot.image.height() / 2.0));
    EXPECT_EQ(dot.image.width(), 2 + 2 * 4); // ⌈1.07⌉ and the margin of a blur of 2 on each side
}

TEST(CursorImages, MotionBlurEchoNeedsAVisibleOpacity)
{
    const CursorPicture cursor = CursorPictures::dotCursorImage(20, {0, 0, 0, 1}, {1, 1, 1, 1}, 2);
    struct Case {
        double echoOpacity;
        bool echo;
    };
    for (const Case& c : {Case{0.001, false}, Case{0.002, true}}) {
        const ZoomMotionBlurEffect effect{6, 0.3, QPointF(-4, 2), c.echoOpacity};
        const MotionBlurredCursor blurred = applyCursorMotionBlur(cursor, effect);
        EXPECT_EQ(blurred.echoOffset.has_value(), c.echo) << c.echoOpacity;
        if (blurred.echoOffset) {
            EXPECT_EQ(*blurred.echoOffset, QPointF(-4, -2)); // y turned downward
        }
    }
    // The blur spreads past the picture and keeps the hotspot on the same spot.
    const MotionBlurredCursor blurred = applyCursorMotionBlur(cursor, {6, 0, {}, 0});
    EXPECT_GT(blurred.blurred.image.width(), cursor.image.width());
    EXPECT_EQ(blurred.blurred.hotspot - cursor.hotspot,
              QPointF((blurred.blurred.image.width() - cursor.image.width()) / 2.0,
                      (blurred.blurred.image.height() - cursor.image.height()) / 2.0));
    EXPECT_EQ(applyCursorMotionBlur(cursor, ZoomMotionBlurEffect::none()).blurred.image, cursor.image);
}

TEST(CursorImages, BadgeScaleIsHeldWithinItsRange)
{
    const QSizeF canvas(1920, 1080);
    const auto badge = [&](double labelScale, double s = 1) {
        KeyboardOverlaySettings settings;
        settings.labelScale = labelScale;
        return KeyboardBadge::layout(QStringLiteral("⌘K"), settings, s, canvas * s);
    };
    ASSERT_TRUE(badge(0.4) && badge(0.6) && badge(3) && badge(2.2));
    EXPECT_EQ(badge(0.4)->capsule, badge(0.6)->capsule);
    EXPECT_EQ(badge(3)->capsule, badge(2.2)->capsule);
    EXPECT_DOUBLE_EQ(badge(0.4)->fontSize, 17 * 0.6);
    EXPECT_DOUBLE_EQ(badge(3)->fontSize, 17 * 2.2);
    // Centred, its whole-pixel picture's bottom 28 points above the canvas's bottom.
    const auto half = badge(1, 0.5);
    EXPECT_DOUBLE_EQ(half->fontSize, 17 * 0.5);
    EXPECT_NEAR(half->capsule.center().x(), 480, 0.5);
    EXPECT_DOUBLE_EQ(half->capsule.top() + std::ceil(half->capsule.height()), 540 - 14);
    EXPECT_FALSE(KeyboardBadge::layout(QString(), {}, 0.001, canvas));
}

TEST(CursorImages, ABadgeOfEveryModifierByNameKeepsItsMarginsAndFitsANarrowCanvas)
{
    KeyboardEvent press;
    press.keyLabel = "K";
    press.modifiers = RecordedKeyModifiers(15);
    const QString label = QString::fromStdString(keyboardLabel(press));
    ASSERT_EQ(label, QStringLiteral("Ctrl+Alt+Shift+Super+K"));
    // The largest badge on the narrowest canvas (9:16 at 1080).
    const QSizeF canvas(608, 1080);
    KeyboardOverlaySettings settings;
    settings.labelScale = 2.2;
    const auto badge = KeyboardBadge::layout(label, settings, 1, canvas);
    ASSERT_TRUE(badge);
    const KeyboardBadgeMetrics metrics = KeyboardBadgeMetrics::forLabelScale(2.2);
    EXPECT_EQ(badge->capsule.size(), metrics.badgeSize(label));
    EXPECT_NEAR(badge->textOrigin.x() - badge->capsule.left(), 14 * 2.2, 1e-9);
    EXPECT_NEAR(badge->textOrigin.y() - badge->capsule.top(), 8 * 2.2, 1e-9);
    EXPECT_NEAR(badge->capsule.center().x(), canvas.width() / 2, 0.5);
    EXPECT_DOUBLE_EQ(badge->capsule.top() + std::ceil(badge->capsule.height()), canvas.height() - 28);
    EXPECT_GT(badge->capsule.left(), 0);
    EXPECT_LT(badge->capsule.right(), canvas.width());
}

} // namespace
} // namespace pal
