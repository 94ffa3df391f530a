#include <gtest/gtest.h>

#include <functional>

#include <QBoxLayout>
#include <QImage>
#include <QPainter>
#include <QTest>

#include "UiTestSupport.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/surfaces/AmbientBackdrop.h"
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

using test::renderAlone;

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

TEST(Shadow, AWindowSizedShadowAtTwiceTheDensityIsBlurredOnceAndKeepsItsCoverage)
{
    const QPainterPath shape = [] {
        QPainterPath path;
        path.addRoundedRect(QRectF(0, 0, 1400, 880), 32, 32);
        return path;
    }();
    const auto paint = [&] {
        QImage canvas(QSize(1460, 960) * 2, QImage::Format_ARGB32_Premultiplied);
        canvas.setDevicePixelRatio(2);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        painter.translate(30, 30);
        paintShadow(painter, shape, QColor(0, 0, 0, 120), 18, QPointF(0, 6));
        return canvas;
    };
    const int before = shadowBlurCount();
    const QImage first = paint();
    const QImage second = paint();
    EXPECT_EQ(shadowBlurCount(), before + 1) << "the second paint comes from the cache";
    EXPECT_EQ(first, second);
    // Inside the shape the shadow is at full strength, and it fades out beyond the edge.
    EXPECT_NEAR(qAlpha(first.pixel(2 * 730, 2 * 480)), 120, 2);
    EXPECT_GT(qAlpha(first.pixel(2 * 730, 2 * (30 + 880 + 6 + 4))), 0);
    EXPECT_EQ(qAlpha(first.pixel(2 * 730, 2 * 958)), 0);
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

// A widget that paints itself in one colour, the way a backdrop does (not through its palette).
class Painted : public QWidget {
public:
    explicit Painted(QColor colour, QWidget* parent = nullptr)
        : QWidget(parent)
        , colour_(colour)
    {
    }
    void setColour(QColor colour)
    {
        colour_ = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour_); }

private:
    QColor colour_;
};

QWidget* plainContainer(QWidget* parent)
{
    auto* container = new QWidget(parent);
    container->setGeometry(parent->rect());
    return container;
}

bool isMostlyRed(QColor c)
{
    return c.red() > 3 * c.green() && c.red() > 3 * c.blue();
}

TEST(GlassPanel, ShowsWhatReallyLiesBehindItThroughOrdinaryContainers)
{
    // The window's own background is grey: a panel that samples only its parent's palette
    // shows a grey slab instead of the red that is really behind it.
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget& window)> behind;  // returns where the panel goes
    };
    const Case cases[] = {
        {"on a painted parent", [](QWidget& window) { return new Painted(Qt::red, &window); }},
        {"in a container on a painted parent",
         [](QWidget& window) { return plainContainer(new Painted(Qt::red, &window)); }},
        {"in containers over a painted sibling",
         [](QWidget& window) {
             auto* beneath = new Painted(Qt::red, &window);
             beneath->setGeometry(window.rect());
             return plainContainer(plainContainer(&window));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        QPalette grey = window.palette();
        grey.setColor(QPalette::Window, QColor(128, 128, 128));
        window.setPalette(grey);
        window.resize(300, 200);
        QWidget* host = c.behind(window);
        host->setGeometry(window.rect());
        for (QWidget* w = host; w && w != &window; w = w->parentWidget())
            w->setGeometry(window.rect());
        auto* panel = new GlassPanel(Theme::radiusPanel, 0.0, 0, host);
        panel->setGeometry(40, 30, 220, 140);
        const QImage image = test::grabWindow(window);
        const QColor seen = image.pixelColor(panel->mapTo(&window, panel->panelRect().center().toPoint()));
        EXPECT_TRUE(isMostlyRed(seen)) << seen.name().toStdString();
    }
}

// A panel on a painted window with a small button on it, shown on screen.
struct ShownPanel {
    Painted window{Qt::red};
    GlassPanel* panel;
    GhostIconButton* button;

    ShownPanel()
    {
        window.resize(300, 200);
        auto* container = plainContainer(&window);
        panel = new GlassPanel(Theme::radiusPanel, 0.0, 0, container);
        panel->setGeometry(40, 30, 220, 140);
        auto* row = new QHBoxLayout(panel);
        button = new GhostIconButton("xmark", 22, "Close");
        row->addWidget(button, 0, Qt::AlignLeft | Qt::AlignTop);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QColor centre() { return test::grabWindow(window).pixelColor(panel->mapTo(&window, QPoint(110, 100))); }
};

TEST(GlassPanel, RepaintingAChildKeepsTheBlurredBackdropUntilWhatLiesBehindChanges)
{
    ShownPanel scene;
    const int blurs = scene.panel->material().blurCount();
    ASSERT_GE(blurs, 1);
    for (int i = 0; i < 5; ++i)
        scene.button->repaint();
    scene.panel->repaint();
    EXPECT_EQ(scene.panel->material().blurCount(), blurs) << "nothing behind the panel changed";
    EXPECT_TRUE(isMostlyRed(scene.centre()));

    scene.window.setColour(Qt::blue);
    scene.window.repaint();
    EXPECT_EQ(scene.panel->material().blurCount(), blurs + 1);
    const QColor seen = scene.centre();
    EXPECT_GT(seen.blue(), 3 * seen.red()) << "the panel shows the new colour behind it";
}

TEST(GlassPanel, ChildrenRepaintingAnywhereOverAGradientKeepTheBlur)
{
    // Painting a strip of a gradient alone can round a pixel differently from painting it whole.
    AmbientBackdrop window;
    window.resize(900, 600);
    auto* panel = new GlassPanel(Theme::radiusXXL, 0.82, 18, plainContainer(&window));
    panel->parentWidget()->setGeometry(window.rect());
    panel->setGeometry(37, 41, 811, 517);
    auto* button = new GhostIconButton("xmark", 22, "Close", panel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const int blurs = panel->material().blurCount();
    for (int x = 13; x < 780; x += 61)
        for (int y = 17; y < 480; y += 53) {
            button->move(x, y);
            button->repaint();
        }
    EXPECT_EQ(panel->material().blurCount(), blurs);
}

TEST(GlassPanel, ChildrenAreCutToTheRoundedCorners)
{
    Painted window(Qt::red);
    window.resize(300, 200);
    auto* panel = new GlassPanel(Theme::radiusPanel, 1.0, 0, &window);
    panel->setGeometry(40, 30, 220, 140);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* fill = new QWidget;
    fill->setAutoFillBackground(true);
    QPalette white = fill->palette();
    white.setColor(QPalette::Window, Qt::white);
    fill->setPalette(white);
    layout->addWidget(fill);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A child added after the panel was shown is cut too.
    auto* late = new QWidget(panel);
    late->setAutoFillBackground(true);
    late->setPalette(white);
    late->setGeometry(panel->panelRect().toRect());
    late->show();

    const QImage image = test::grabWindow(window);
    const QRect body = panel->panelRect().toRect().translated(panel->pos());
    for (const QPoint corner : {body.topLeft() + QPoint(1, 1), body.topRight() + QPoint(-1, 1),
                                body.bottomLeft() + QPoint(1, -1), body.bottomRight() + QPoint(-1, -1)}) {
        SCOPED_TRACE(testing::Message() << corner.x() << "," << corner.y());
        EXPECT_EQ(QColor(image.pixel(corner)), QColor(Qt::red)) << "what lies behind shows in the corner";
    }
    EXPECT_EQ(QColor(image.pixel(body.center())), QColor(Qt::white)) << "the child itself still shows";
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
