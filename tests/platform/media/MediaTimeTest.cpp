#include "platform/media/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

TEST(MediaTime, FromSecondsRoundsToTheNearestTickAndRefusesWhatDoesNotFit)
{
    struct Case {
        double seconds;
        std::int32_t timescale;
        std::optional<MediaTime> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.35, 600, MediaTime{210, 600}},
        {1.0 / 3.0, 600, MediaTime{200, 600}},
        {0.0009, 600, MediaTime{1, 600}},    // 0.54 ticks
        {-0.0007, 600, MediaTime{0, 600}},   // -0.42 ticks
        {1.25, 2, MediaTime{3, 2}},          // halves go away from zero
        {-1.25, 2, MediaTime{-3, 2}},
        {10.0, 1000000, MediaTime{10000000, 1000000}},
        {nan, 600, std::nullopt},
        {infinity, 600, std::nullopt},
        {-infinity, 600, std::nullopt},
        {1e17, 600, std::nullopt},           // 6e19 ticks overflow 64 bits
        {1.0, 0, std::nullopt},
        {1.0, -600, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto made = MediaTime::fromSeconds(c.seconds, c.timescale);
        ASSERT_EQ(made.has_value(), c.expected.has_value()) << c.seconds << " @ " << c.timescale;
        if (made) {
            EXPECT_EQ(made->value, c.expected->value) << c.seconds;
            EXPECT_EQ(made->timescale, c.expected->timescale) << c.seconds;
        }
    }
    EXPECT_EQ(MediaTime::fromSeconds(2.5)->timescale, MediaTime::preferredTimescale);
}

TEST(MediaTime, ComparesExactlyAcrossTimescales)
{
    EXPECT_EQ((MediaTime{1, 10}), (MediaTime{60, 600}));
    EXPECT_EQ((MediaTime{3072, 10240}), (MediaTime{180, 600}));
    EXPECT_GT((MediaTime{3073, 10240}), (MediaTime{180, 600}));
    EXPECT_LT((MediaTime{-1, 600}), (MediaTime{0, 1}));
    // Values whose cross products overflow 64 bits still compare right.
    EXPECT_LT((MediaTime{std::numeric_limits<std::int64_t>::max() - 1, 1000000000}),
              (MediaTime{std::numeric_limits<std::int64_t>::max(), 1000000000}));
    EXPECT_GT((MediaTime{std::numeric_limits<std::int64_t>::max(), 999999999}),
              (MediaTime{std::numeric_limits<std::int64_t>::max(), 1000000000}));
    // Invalid times sort first and never equal a valid one.
    EXPECT_LT((MediaTime{5, 0}), (MediaTime{std::numeric_limits<std::int64_t>::min(), 1}));
    EXPECT_NE((MediaTime{0, 0}), (MediaTime{0, 1}));
}

TEST(MediaTime, SecondsOfValidAndInvalidTimes)
{
    EXPECT_DOUBLE_EQ((MediaTime{210, 600}).seconds(), 0.35);
    EXPECT_DOUBLE_EQ((MediaTime{-48000, 48000}).seconds(), -1.0);
    EXPECT_TRUE(std::isnan((MediaTime{1, 0}).seconds()));
}

} // namespace
} // namespace pal
