#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "UiTestSupport.h"
#include "ui/controls/ButtonLooks.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

QImage renderTransparent(QWidget& widget)
{
    if (widget.size() != widget.sizeHint() && widget.sizeHint().isValid() && widget.minimumSize() != widget.maximumSize())
        widget.resize(widget.sizeHint());
    return test::renderAlone(widget);
}

void expectPixelNear(QRgb actual, int red, int green, int blue, int alpha, int tolerance = 2)
{
    EXPECT_NEAR(qRed(actual), red, tolerance);
    EXPECT_NEAR(qGreen(actual), green, tolerance);
    EXPECT_NEAR(qBlue(actual), blue, tolerance);
    EXPECT_NEAR(qAlpha(actual), alpha, tolerance);
}

TEST(ButtonLooks, EachStyleDimsAndPressesAsItsTableSays)
{
    struct Case {
        const char* name;
        ButtonStateLook look;
        bool enabled;
        double press;
        double opacity;
        double scale;
    };
    const Case cases[] = {
        {"primary idle", primaryButtonLook, true, 0.0, 1.0, 1.0},
        {"primary pressed", primaryButtonLook, true, 1.0, 0.85, 0.97},
        {"primary disabled", primaryButtonLook, false, 0.0, 0.5, 1.0},
        {"primary disabled pressed", primaryButtonLook, false, 1.0, 0.5, 0.97},
        {"secondary pressed", secondaryButtonLook, true, 1.0, 0.65, 1.0},
        {"secondary disabled", secondaryButtonLook, false, 0.0, 0.4, 1.0},
        {"ghost disabled", ghostIconButtonLook, false, 0.0, 0.35, 1.0},
        {"ghost pressed", ghostIconButtonLook, true, 1.0, 1.0, 1.0},
        {"glass pressed", glassIconButtonLook, true, 1.0, 0.6, 1.0},
        {"glass disabled", glassIconButtonLook, false, 1.0, 0.3, 1.0},
        {"primary half way", primaryButtonLook, true, 0.5, 0.925, 0.985},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ButtonAppearance a = buttonAppearance(c.look, c.enabled, c.press);
        EXPECT_DOUBLE_EQ(a.opacity, c.opacity);
        EXPECT_DOUBLE_EQ(a.scale, c.scale);
    }
}

struct PrimarySamples {
    QRgb fill;
    QRgb glow;
};

// A primary button shown in a container with room around it for its glow.
struct PrimaryScene {
    QWidget container;
    PrimaryButton* button;

    explicit PrimaryScene(const QColor& tint, bool enabled = true)
        : button(new PrimaryButton("Export", tint))
    {
        auto* layout = new QHBoxLayout(&container);
        layout->setContentsMargins(30, 30, 30, 30);
        layout->addWidget(button);
        button->setEnabled(enabled);
        container.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&container));
    }

    PrimarySamples samples()
    {
        // The capsule alone (the glow lies under it), inside its left end, clear of border and label.
        const QImage capsule = test::renderAlone(*button);
        const QPoint fillPoint(capsule.height() / 2, capsule.height() / 2);
        // Under the capsule, outside the button, where only the glow reaches.
        const QImage around = test::renderAlone(container);
        const QRect shape = button->geometry();
        const QPoint glowPoint(shape.center().x(), shape.bottom() + 4);
        return {capsule.pixel(fillPoint), around.pixel(glowPoint)};
    }
};

TEST(PrimaryButton, DisabledPaintsAtHalfOpacityWithoutGlow)
{
    const QColor tint = Theme::danger();
    PrimaryScene enabled(tint);
    const PrimarySamples lit = enabled.samples();
    expectPixelNear(lit.fill, tint.red(), tint.green(), tint.blue(), 255);
    EXPECT_GT(qAlpha(lit.glow), 20) << "the tint's glow shows under an enabled button";
    EXPECT_GT(qRed(lit.glow), qBlue(lit.glow)) << "the glow takes the tint's colour";

    PrimaryScene disabled(tint, false);
    const PrimarySamples dim = disabled.samples();
    expectPixelNear(dim.fill, qRound(tint.red() * 0.5), qRound(tint.green() * 0.5), qRound(tint.blue() * 0.5),
                    qRound(255 * 0.5));
    EXPECT_EQ(qAlpha(dim.glow), 0);
}

// Where a picture is mostly opaque within the columns from `left` to `right` (a glow never is).
QRect opaqueBounds(const QImage& image, int left, int right)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x <= right; ++x)
            if (qAlpha(image.pixel(x, y)) >= 128)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(PrimaryButton, SitsInARowByItsCapsuleWithItsGlowBeyondIt)
{
    QWidget container;
    auto* row = new QHBoxLayout(&container);
    row->setContentsMargins(30, 30, 30, 30);
    row->setSpacing(10);
    auto* cancel = new SecondaryButton("Cancel");
    auto* primary = new PrimaryButton("Export");
    row->addWidget(cancel);
    row->addWidget(primary);
    container.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&container));
    // The capsules as they are seen: the opaque parts left and right of the row's middle.
    const QImage image = test::renderAlone(container);
    const int middle = (cancel->geometry().right() + primary->x()) / 2;
    const QRect cancelSeen = opaqueBounds(image, 0, middle);
    const QRect primarySeen = opaqueBounds(image, middle + 1, image.width() - 1);
    EXPECT_NEAR(primarySeen.left() - cancelSeen.right() - 1, 10, 1) << "the row's own spacing, no glow margin";
    EXPECT_NEAR(primarySeen.center().y(), cancelSeen.center().y(), 1) << "the capsules share a centre line";
    EXPECT_EQ(primarySeen.height(), primary->height()) << "the button is its capsule";

    const QRgb below = image.pixel(primarySeen.center().x(), primarySeen.bottom() + 5);
    EXPECT_GT(qAlpha(below), 20) << "the glow still shows under the button";
    EXPECT_GT(qBlue(below), qRed(below));
}

TEST(PrimaryButton, HoldingItDownSettlesAtThePressedOpacity)
{
    PrimaryScene scene(Theme::accent());
    PrimaryButton& button = *scene.button;
    const auto fillAlpha = [&] { return qAlpha(scene.samples().fill); };
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    // The spring settles on the pressed opacity and stays there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(fillAlpha() - qRound(0.85 * 255)) <= 2; }, 5000));
    QTest::qWait(Theme::springSnappy().durationMs);
    EXPECT_NEAR(fillAlpha(), 0.85 * 255, 2);
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_TRUE(QTest::qWaitFor([&] { return fillAlpha() == 255; }, 5000));
}

TEST(PrimaryButton, ClicksCountOnTheCapsuleOnlyAndNotWhenDisabled)
{
    PrimaryButton button("Export");
    button.resize(button.sizeHint());
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(clicked.count(), 0) << "the glow margin is not part of the button";
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicked.count(), 1);
    button.setEnabled(false);
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    EXPECT_EQ(clicked.count(), 1);
}

TEST(SecondaryButton, FillsTheOfferedWidthOnlyWhenAskedTo)
{
    for (const bool fills : {true, false}) {
        SCOPED_TRACE(fills);
        QWidget container;
        auto* row = new QHBoxLayout(&container);
        row->setContentsMargins(0, 0, 0, 0);
        auto* button = new SecondaryButton("Choose…", fills);
        row->addWidget(button);
        container.resize(400, 60);
        container.show();
        row->activate();
        EXPECT_EQ(button->width(), fills ? 400 : button->sizeHint().width());
        EXPECT_LT(button->sizeHint().width(), 400);
    }
}

TEST(GhostIconButton, PressedWhileHoveredShowsThePressedFill)
{
    GhostIconButton button("xmark", 28, "Close");
    button.show();
    QEnterEvent enter(QPointF(14, 14), QPointF(14, 14), QPointF(14, 14));
    QCoreApplication::sendEvent(&button, &enter);
    ASSERT_TRUE(button.isHovering());
    // Near the rim, clear of the icon.
    const QPoint rim(5, 14);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAlpha(renderTransparent(button).pixel(rim)) == 255; }, 5000));
    const QColor hover = Theme::controlFill();
    expectPixelNear(renderTransparent(button).pixel(rim), hover.red(), hover.green(), hover.blue(), 255);

    button.setDown(true);
    const int pressed = qRound(255 * Theme::hairlineStrong().alphaF());
    expectPixelNear(renderTransparent(button).pixel(rim), pressed, pressed, pressed, pressed);

    QEvent leave(QEvent::Leave);
    button.setDown(false);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return qAlpha(renderTransparent(button).pixel(rim)) == 0; }, 5000))
        << "no fill without the pointer";
}

TEST(GlassIconButton, ActiveAndDisabledKeepsTheActiveLookDimmed)
{
    GlassIconButton enabled("scissors", 32, "Cut", true);
    GlassIconButton disabled("scissors", 32, "Cut", true);
    disabled.setEnabled(false);
    GlassIconButton idle("scissors", 32, "Cut", false);
    const QPoint fill(5, 16);
    const QRgb active = renderTransparent(enabled).pixel(fill);
    const QRgb dimmed = renderTransparent(disabled).pixel(fill);
    EXPECT_NEAR(qAlpha(dimmed), qAlpha(active) * 0.3, 2);
    EXPECT_NEAR(qBlue(dimmed), qBlue(active) * 0.3, 2);
    EXPECT_GT(qBlue(active), qRed(active)) << "the accent wash is violet";
    EXPECT_NE(renderTransparent(idle).pixel(fill), active);
}

}  // namespace
}  // namespace pal
