#include "features/zoomcursor/cursor/ClickEffects.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

TEST(ClickReaction, ShrinksToItsDepthAtFortyPercentAndSpringsBack)
{
    const struct {
        CursorClickReactionLevel level;
        double elapsed;
        double scale;
    } cases[] = {
        {CursorClickReactionLevel::standard, 0, 1.0},
        {CursorClickReactionLevel::standard, 0.128, 0.83},
        {CursorClickReactionLevel::standard, 0.064, 1 - 0.17 * 0.5}, // halfway down, smootherstep(0.5) = 0.5
        {CursorClickReactionLevel::standard, 0.224, 0.83 + 0.17 * 0.5},
        {CursorClickReactionLevel::standard, 0.32, 1.0},
        {CursorClickReactionLevel::standard, -0.01, 1.0},
        {CursorClickReactionLevel::subtle, 0.096, 0.90},
        {CursorClickReactionLevel::strong, 0.168, 0.72},
        {CursorClickReactionLevel::strong, 0.5, 1.0},
        {CursorClickReactionLevel::off, 0.05, 1.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(clickReactionScale(c.level, c.elapsed), c.scale, 1e-12) << int(c.level) << " at " << c.elapsed;
    const double onTheWayBack = clickReactionScale(CursorClickReactionLevel::standard, 0.2);
    EXPECT_GT(onTheWayBack, 0.83);
    EXPECT_LT(onTheWayBack, 1.0);
}

TEST(ClickEffectRing, RingsAtTheListedTimes)
{
    const struct {
        ClickVisualEffect effect;
        double elapsed;
        std::vector<ClickEffectRing> rings;
    } cases[] = {
        {ClickVisualEffect::circle, 0, {{12, 1, 2}}},
        {ClickVisualEffect::circle, 0.225, {{25, 0.5, 2}}},
        {ClickVisualEffect::circle, 0.45, {}},
        {ClickVisualEffect::ripple, 0.1, {{10 + 42 * (0.1 / 0.7), 0.85 * (1 - 0.1 / 0.7), 1.8}}},
        {ClickVisualEffect::ripple, 0.2, {{10 + 42 * (0.2 / 0.7), 0.85 * (1 - 0.2 / 0.7), 1.8},
                                          {10 + 42 * (0.04 / 0.54), 0.85 * (1 - 0.04 / 0.54), 1.8}}},
        {ClickVisualEffect::ripple, 0.4, {{10 + 42 * (0.4 / 0.7), 0.85 * (1 - 0.4 / 0.7), 1.8},
                                          {10 + 42 * (0.24 / 0.54), 0.85 * (1 - 0.24 / 0.54), 1.8},
                                          {10 + 42 * (0.08 / 0.38), 0.85 * (1 - 0.08 / 0.38), 1.8}}},
        {ClickVisualEffect::ripple, 0.7, {}},
        {ClickVisualEffect::shockwave, 0.19, {{35, 0.25, 3.5}}},
        {ClickVisualEffect::shockwave, 0.38, {}},
        {ClickVisualEffect::none, 0.1, {}},
        {ClickVisualEffect::circle, -0.05, {}},
        {ClickVisualEffect::ripple, -0.05, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.effect) << " at " << c.elapsed);
        const auto rings = ClickEffectRing::rings(c.effect, c.elapsed);
        ASSERT_EQ(rings.size(), c.rings.size());
        for (std::size_t i = 0; i < rings.size(); ++i) {
            EXPECT_NEAR(rings[i].diameter, c.rings[i].diameter, 1e-9);
            EXPECT_NEAR(rings[i].opacity, c.rings[i].opacity, 1e-9);
            EXPECT_NEAR(rings[i].lineWidth, c.rings[i].lineWidth, 1e-9);
        }
    }
}

} // namespace
} // namespace pal
