#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#include "ui/controls/MicroLabel.h"
#include "ui/tokens/Motion.h"
#include "ui/tokens/Theme.h"

namespace pal {
namespace {

TEST(Theme, TwinTokensHoldTheSameColourAndTheNearTwinsDiffer)
{
    EXPECT_EQ(Theme::accentHighlight(), Theme::accentSoft());
    EXPECT_EQ(Theme::accentStroke(), Theme::accent());
    EXPECT_EQ(Theme::controlFill(), Theme::surfaceRaised());
    EXPECT_NE(Theme::trackClip(), Theme::accent());
    EXPECT_NEAR(Theme::accentWash().alphaF(), 0.18, 0.5 / 255);
    EXPECT_EQ(Theme::accentWash().rgb(), Theme::accent().rgb());
}

TEST(Theme, AccentGradientRunsFromLightVioletAtTopLeftToAccentAtBottomRight)
{
    const QRectF box(10, 20, 100, 50);
    const QLinearGradient gradient = Theme::accentGradient(box);
    EXPECT_EQ(gradient.start(), box.topLeft());
    EXPECT_EQ(gradient.finalStop(), box.bottomRight());
    ASSERT_EQ(gradient.stops().size(), 2);
    EXPECT_EQ(gradient.stops()[0].second, Theme::accentHighlight());
    EXPECT_EQ(gradient.stops()[1].second, Theme::accent());
}

TEST(Motion, SpringSettlesOnItsTargetAndOvershootsAsItsDampingSays)
{
    struct Case {
        double damping;
        double expectedOvershoot;
    };
    // The peak of an underdamped step response exceeds 1 by exp(-pi z / sqrt(1 - z^2)).
    const double z = 0.82;
    const Case cases[] = {{z, std::exp(-std::numbers::pi * z / std::sqrt(1 - z * z))}, {1.0, 0.0}, {1.6, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damping);
        const double settle = springSettleSeconds(0.28, c.damping);
        double peak = 0.0;
        for (int i = 0; i <= 2000; ++i)
            peak = std::max(peak, springPosition(settle * i / 2000.0, 0.28, c.damping));
        EXPECT_NEAR(peak - 1.0, c.expectedOvershoot, 1e-3);
        EXPECT_NEAR(springPosition(settle, 0.28, c.damping), 1.0, 1e-3);
        EXPECT_EQ(springPosition(0.0, 0.28, c.damping), 0.0);
    }
    const Theme::MotionToken& snappy = Theme::springSnappy();
    EXPECT_GT(snappy.durationMs, 280);
    EXPECT_EQ(snappy.easing.valueForProgress(1.0), 1.0);
    EXPECT_GT(snappy.easing.valueForProgress(0.5), 0.9);
}

QImage renderLabel(const QString& text)
{
    MicroLabel label(text, 10, Theme::textTertiary());
    label.resize(label.sizeHint());
    QImage image(label.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    label.render(&image);
    return image;
}

TEST(MicroLabel, ShowsAnyTextInCapitalsWithoutChangingIt)
{
    MicroLabel label("Mixed case", 10, Theme::textTertiary());
    EXPECT_EQ(label.text(), "Mixed case");
    const QImage lower = renderLabel("background");
    const QImage upper = renderLabel("BACKGROUND");
    EXPECT_EQ(lower.size(), upper.size());
    EXPECT_EQ(lower, upper);
    EXPECT_NE(renderLabel("backdrop"), upper);
}

}  // namespace
}  // namespace pal
