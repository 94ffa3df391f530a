#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTest>

#include "ui/surfaces/Blur.h"
#include "ui/surfaces/GlassMaterial.h"
#include "ui/surfaces/GlassSurfaces.h"
#include "ui/surfaces/PlayheadBeam.h"
#include "ui/surfaces/SelectionBadge.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

QImage solid(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The widget's own painting, without the window background a top-level widget would get.
QImage renderAlone(QWidget& widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

qint64 alphaSum(const QImage& image)
{
    qint64 sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST(Blur, TransparentEdgesSpreadAShapeWithoutLosingItsCoverage)
{
    for (const qreal sigma : {1.5, 3.0}) {
        SCOPED_TRACE(sigma);
        QImage dot = solid({64, 64}, Qt::transparent);
        QPainter(&dot).fillRect(QRect(24, 24, 16, 16), Qt::white);
        const QImage blurred = gaussianBlurred(dot, sigma, BlurEdge::transparent);
        EXPECT_NEAR(alphaSum(blurred), alphaSum(dot), alphaSum(dot) * 0.01);
        EXPECT_GT(qAlpha(blurred.pixel(22, 32)), 0) << "coverage spreads beyond the edge";
        EXPECT_LT(qAlpha(blurred.pixel(24, 32)), 255) << "the edge softens";
        const QRgb p = blurred.pixel(23, 32);
        EXPECT_LE(qRed(p), qAlpha(p)) << "premultiplied colour stays within its alpha";
    }
}

TEST(Blur, ClampedEdgesKeepAnEvenPictureEvenAtAnyDeviation)
{
    const QColor colour(40, 120, 200);
    for (const qreal sigma : {2.0, 12.0, 30.0}) {
        SCOPED_TRACE(sigma);
        const QImage blurred = gaussianBlurred(solid({90, 50}, colour), sigma, BlurEdge::clamp);
        ASSERT_EQ(blurred.size(), QSize(90, 50));
        for (const QPoint p : {QPoint(0, 0), QPoint(45, 25), QPoint(89, 49)})
            EXPECT_EQ(QColor(blurred.pixel(p)), colour);
    }
}

// A glass panel floating over a coloured parent, the way a screen lays one out.
struct PanelScene {
    QWidget parent;
    GlassPanel* panel;

    PanelScene(QColor behind, qreal tintOpacity, qreal elevation)
    {
        parent.setAutoFillBackground(true);
        QPalette colours = parent.palette();
        colours.setColor(QPalette::Window, behind);
        parent.setPalette(colours);
        parent.resize(300, 200);
        panel = new GlassPanel(Theme::radiusPanel, tintOpacity, elevation, &parent);
        panel->setGeometry(40, 30, 220, 140);
    }

    QImage render() { return parent.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    QPoint panelCentre() const { return panel->mapToParent(panel->panelRect().center().toPoint()); }
};

TEST(GlassPanel, TintOpacityRunsFromTheBareMaterialToTheFullSurfaceColour)
{
    const QColor red(220, 30, 30);
    PanelScene covered(red, 1.0, 0);
    EXPECT_EQ(QColor(covered.render().pixelColor(covered.panelCentre())).rgb(), Theme::surface().rgb());

    PanelScene bare(red, 0.0, 0);
    const QColor seen = bare.render().pixelColor(bare.panelCentre());
    EXPECT_GT(seen.red(), 3 * seen.green()) << "the material shows the red that lies behind it";
    EXPECT_LT(seen.red(), red.red()) << "and darkens it a little";
}

TEST(GlassPanel, ShowsSiblingsStackedBeneathIt)
{
    PanelScene scene(Qt::black, 0.0, 0);
    auto* beneath = new QWidget(&scene.parent);
    beneath->setAutoFillBackground(true);
    QPalette colours = beneath->palette();
    colours.setColor(QPalette::Window, QColor(30, 200, 60));
    beneath->setPalette(colours);
    beneath->setGeometry(0, 0, 300, 200);
    beneath->stackUnder(scene.panel);
    const QColor seen = scene.render().pixelColor(scene.panelCentre());
    EXPECT_GT(seen.green(), 3 * seen.red());
}

TEST(GlassPanel, WithoutAnythingBehindItUsesTheFallbackFill)
{
    GlassPanel panel(Theme::radiusPanel, 0.0, 0);
    panel.resize(120, 80);
    const QImage image = panel.grab().toImage();
    EXPECT_EQ(QColor(image.pixel(60, 40)).rgb(), GlassMaterial::fallbackFill().rgb());
}

TEST(GlassPanel, ElevationCastsAShadowDownwards)
{
    const QMargins margins = GlassPanel::shadowMargins(18);
    EXPECT_GT(margins.bottom(), margins.top());
    EXPECT_EQ(margins.bottom() - margins.top(), 2 * 7) << "offset 6.3 rounded up, on both sides";
    EXPECT_EQ(GlassPanel::shadowMargins(0), QMargins());

    PanelScene scene(Qt::white, 1.0, 18);
    const QImage image = scene.render();
    const QRect panel = scene.panel->panelRect().toRect().translated(scene.panel->pos());
    const int x = panel.center().x();
    const int below = QColor(image.pixel(x, panel.bottom() + 8)).lightness();
    const int above = QColor(image.pixel(x, panel.top() - 8)).lightness();
    EXPECT_LT(below, 240) << "the shadow darkens the backdrop under the panel";
    EXPECT_LT(below, above) << "more below than above";
}

TEST(GlassChip, ActiveChangesBothFillAndBorder)
{
    GlassChip chip(Theme::radiusS, false);
    chip.resize(80, 40);
    const QImage idle = chip.grab().toImage();
    chip.setActive(true);
    const QImage active = chip.grab().toImage();
    EXPECT_NE(idle.pixel(40, 20), active.pixel(40, 20));
    EXPECT_NE(idle.pixel(40, 0), active.pixel(40, 0));
}

TEST(PlayheadBeam, LetsClicksThroughAndCentresItsCapOnTheTopEnd)
{
    PlayheadBeam beam(100, true);
    EXPECT_TRUE(beam.testAttribute(Qt::WA_TransparentForMouseEvents));
    const QMargins m = PlayheadBeam::paintMargins();
    EXPECT_EQ(beam.width(), 7 + m.left() + m.right());
    const QImage image = renderAlone(beam);
    const int centreX = m.left() + 3;
    // Half the cap's diagonal (about 4.95) rises above the beam's top end.
    EXPECT_EQ(qAlpha(image.pixel(centreX, m.top() - 4)), 255);
    EXPECT_EQ(qAlpha(image.pixel(centreX, m.top() + 50)), 255) << "the beam itself";

    PlayheadBeam bare(100, false);
    const QImage plain = renderAlone(bare);
    EXPECT_LT(qAlpha(plain.pixel(centreX, m.top() - 4)), 200) << "only the glow without a cap";
}

TEST(SelectionBadge, ShowsAWhiteCheckOnTheAccentDisc)
{
    SelectionBadge badge(17);
    const QImage image = renderAlone(badge);
    const QPoint centre = badge.rect().center();
    int white = 0;
    for (int y = centre.y() - 4; y <= centre.y() + 4; ++y)
        for (int x = centre.x() - 4; x <= centre.x() + 4; ++x) {
            const QColor c(image.pixel(x, y));
            white += (c.red() > 230 && c.green() > 230 && c.blue() > 230) ? 1 : 0;
        }
    EXPECT_GT(white, 3) << "the check mark is drawn";
    EXPECT_GT(qAlpha(image.pixel(centre.x() + 7, centre.y())), 250) << "the disc";
    EXPECT_GT(qAlpha(image.pixel(centre.x() + 10, centre.y())), 0) << "the glow around it";
}

}  // namespace
}  // namespace pal
