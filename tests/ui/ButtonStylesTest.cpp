#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

#include "ui/controls/ButtonLooks.h"
#include "ui/controls/ButtonStyles.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

QImage renderTransparent(QWidget& widget)
{
    if (widget.size() != widget.sizeHint() && widget.sizeHint().isValid() && widget.minimumSize() != widget.maximumSize())
        widget.resize(widget.sizeHint());
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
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
        {"primary disabled", primaryButtonLook, false, 0.0, 0.4, 1.0},
        {"primary disabled pressed", primaryButtonLook, false, 1.0, 0.4, 0.97},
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

PrimarySamples samplePrimary(PrimaryButton& button)
{
    button.resize(button.sizeHint());
    const QImage image = renderTransparent(button);
    const QRectF capsule = QRectF(button.rect()).marginsRemoved(QMarginsF(PrimaryButton::glowMargins()));
    // Inside the left end of the capsule, clear of the border and the label.
    const QPoint fillPoint(qRound(capsule.left() + capsule.height() / 2), qRound(capsule.center().y()));
    // Under the capsule, where only the glow reaches.
    const QPoint glowPoint(qRound(capsule.center().x()), qRound(capsule.bottom() + 4));
    return {image.pixel(fillPoint), image.pixel(glowPoint)};
}

TEST(PrimaryButton, DisabledPaintsAtFortyPercentWithoutGlow)
{
    const QColor tint = Theme::danger();
    PrimaryButton enabled("Export", tint);
    const PrimarySamples lit = samplePrimary(enabled);
    expectPixelNear(lit.fill, tint.red(), tint.green(), tint.blue(), 255);
    EXPECT_GT(qAlpha(lit.glow), 20) << "the tint's glow shows under an enabled button";
    EXPECT_GT(qRed(lit.glow), qBlue(lit.glow)) << "the glow takes the tint's colour";

    PrimaryButton disabled("Export", tint);
    disabled.setEnabled(false);
    const PrimarySamples dim = samplePrimary(disabled);
    expectPixelNear(dim.fill, qRound(tint.red() * 0.4), qRound(tint.green() * 0.4), qRound(tint.blue() * 0.4),
                    qRound(255 * 0.4));
    EXPECT_EQ(qAlpha(dim.glow), 0);
}

TEST(PrimaryButton, HoldingItDownSettlesAtThePressedOpacity)
{
    const QColor tint = Theme::accent();
    PrimaryButton button("Export", tint);
    button.resize(button.sizeHint());
    button.show();
    const auto fillAlpha = [&] { return qAlpha(samplePrimary(button).fill); };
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
    GhostIconButton button("xmark", 28);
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
    GlassIconButton enabled("scissors", 32, true);
    GlassIconButton disabled("scissors", 32, true);
    disabled.setEnabled(false);
    GlassIconButton idle("scissors", 32, false);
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
