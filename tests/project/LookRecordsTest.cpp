#include "project/CropRegion.h"
#include "project/JsonCoding.h"
#include "project/ScreenMotion.h"
#include "project/TrimRange.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(CropRegion, ClampedKeepsARectangleInsideTheFrame)
{
    struct Case {
        CropRegion input;
        double minimumWidth, minimumHeight;
        CropRegion expected;
    };
    const Case cases[] = {
        {{1.2, -0.1, 0.5, 2}, 0.000001, 0.000001, {0.999999, 0, 0.000001, 1}},
        {{0.25, 0.5, nan, 0.25}, 0.000001, 0.000001, {0.25, 0.5, 0.75, 0.25}},
        {{0.4, 0.2, 0.3, 0.3}, 2, 0.000001, {0, 0.2, 1, 0.3}},
        {{nan, inf, -inf, 0}, 0.000001, 0.000001, {0, 0, 1, 0.000001}},
        {{0.1, 0.1, 0.05, 0.05}, 0.2, 0.1, {0.1, 0.1, 0.2, 0.1}},
        {{0.1, 0.2, 0.3, 0.4}, nan, -1, {0.1, 0.2, 0.3, 0.4}},
        {{0, 0, 1, 1}, 0.000001, 0.000001, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        const CropRegion out = c.input.clamped(c.minimumWidth, c.minimumHeight);
        EXPECT_NEAR(out.x, c.expected.x, 1e-12);
        EXPECT_NEAR(out.y, c.expected.y, 1e-12);
        EXPECT_NEAR(out.width, c.expected.width, 1e-12);
        EXPECT_NEAR(out.height, c.expected.height, 1e-12);
        EXPECT_LE(out.x + out.width, 1.0);
        EXPECT_LE(out.y + out.height, 1.0);
    }
}

TEST(CropRegion, ShownAspectRatioOfTheClampedCrop)
{
    struct Case {
        CropRegion crop;
        std::int64_t width, height;
        double expected;
    };
    const Case cases[] = {
        {{0, 0, 1, 1}, 1920, 1080, 1920.0 / 1080},
        {{0.25, 0, 0.5, 1}, 1920, 1080, 960.0 / 1080},
        {{0.5, 0.5, 2, 0}, 1000, 1000, 0.5 / 0.000001}, // clamped to 0.5 wide, the minimum high
        {{0, 0, 0.5, 0.5}, 0, 1080, 16.0 / 9},
        {{0, 0, 0.5, 0.5}, 1920, -1, 16.0 / 9},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.crop.shownAspectRatio(c.width, c.height), c.expected);
}

TEST(CropRegion, IsStoredAsReadUntilClamped)
{
    const auto crop = decodeJsonText<CropRegion>(R"({"x":1.2,"y":-0.1,"width":0.5,"height":2})").value();
    EXPECT_EQ(crop, (CropRegion{1.2, -0.1, 0.5, 2}));
    EXPECT_FALSE(decodeJsonText<CropRegion>(R"({"x":0,"y":0,"width":1})").has_value());
}

TEST(ScreenMotionPose, ClampedLimitsEachFieldAndSendsNonFiniteToTheLowerBound)
{
    const ScreenMotionPose wild{nan, 75, -inf, 1.5, 0.2, inf, -0.7};
    EXPECT_EQ(wild.clamped(), (ScreenMotionPose{-60, 60, -360, 1, 0.5, -0.5, -0.5}));
    EXPECT_EQ(ScreenMotionPose::identity().clamped(), ScreenMotionPose::identity());
}

TEST(ScreenMotionPose, Neutrality)
{
    struct Case {
        ScreenMotionPose pose;
        bool neutral;
    };
    const Case cases[] = {
        {ScreenMotionPose::identity(), true},
        {{0, 0, 0, 1, 1, 0, 0}, true},            // perspective alone does not move the card
        {{0, 0, 0, 0.5, 1.00005, 0, 0}, true},
        {{0, 0, 0, 0.5, 1.0002, 0, 0}, false},
        {{0, 0, 0.0002, 0.5, 1, 0, 0}, false},
        {{nan, 0, 0, 0.5, 1, 0, 0}, false},       // NaN tilt clamps to -60
        {{0, 0, 0, 0.5, 1, 0, -0.0001}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.pose.isNeutral(), c.neutral) << c.pose.tiltX << " " << c.pose.scale << " " << c.pose.offsetY;
}

TEST(ScreenMotionPose, InterpolationLimitsProgressAndClamps)
{
    const ScreenMotionPose from{-10, 0, 0, 0.5, 1, 0, 0};
    const ScreenMotionPose to{30, 80, 90, 1, 3, 0.2, -0.4};
    EXPECT_EQ(ScreenMotionPose::interpolated(from, to, 1.5), to.clamped());
    EXPECT_EQ(ScreenMotionPose::interpolated(from, to, -1), from.clamped());
    EXPECT_EQ(ScreenMotionPose::interpolated(from, to, nan), from.clamped());
    const auto half = ScreenMotionPose::interpolated(from, to, 0.5);
    EXPECT_DOUBLE_EQ(half.tiltX, 10);
    EXPECT_DOUBLE_EQ(half.tiltY, 40);
    EXPECT_DOUBLE_EQ(half.scale, 2);
}

TEST(ScreenMotion3D, JoinRules)
{
    const ScreenMotionPose a{10, 0, 0, 0.5, 1, 0, 0};
    const ScreenMotionPose b{20, 0, 0, 0.5, 1.2, 0, 0};
    const ScreenMotionPose bNear{20.00005, 0, 0, 0.5, 1.2, 0, 0};
    const ScreenMotionPose bFar{20.0002, 0, 0, 0.5, 1.2, 0, 0};
    const ScreenMotion3D first{a, b};
    const ScreenMotion3D outOfRange{{90, 0, 0, 0.5, 1, 0, 0}, {90, 0, 0, 0.5, 1, 0, 0}};
    using M = std::optional<ScreenMotion3D>;

    struct Case {
        M first, second;
        bool canJoin;
        M joined;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, std::nullopt},
        {first, std::nullopt, false, std::nullopt},
        {std::nullopt, first, false, std::nullopt},
        {outOfRange, outOfRange, true, outOfRange}, // identical: returned unchanged, not clamped
        {first, ScreenMotion3D{bNear, a}, true, ScreenMotion3D{a, a}},
        {first, ScreenMotion3D{bFar, a}, false, std::nullopt},
        {ScreenMotion3D{a, outOfRange.endPose}, ScreenMotion3D{{60, 0, 0, 0.5, 1, 0, 0}, b}, true, ScreenMotion3D{a, b}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ScreenMotion3D::canJoin(c.first, c.second), c.canJoin);
        EXPECT_EQ(ScreenMotion3D::joined(c.first, c.second), c.joined);
    }
}

TEST(TrimRange, RoundTripAndRequiredKeys)
{
    const TrimRange range{0.5, 12.25};
    EXPECT_EQ(decodeJsonText<TrimRange>(encodeJsonText(range, JsonLayout::compact).value()).value(), range);
    EXPECT_FALSE(decodeJsonText<TrimRange>(R"({"start":1})").has_value());
}

} // namespace
} // namespace pal
