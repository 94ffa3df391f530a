#include "editor/model/PlaybackSpeed.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pal {
namespace {

TEST(PlaybackSpeed, RawValuesLabelsRatesAndTheCycle)
{
    struct Case {
        PlaybackSpeed speed;
        double raw;
        std::string label;
        PlaybackSpeed next;
    };
    for (const Case& c : {Case{PlaybackSpeed::x1, 1, "1\u00D7", PlaybackSpeed::x2}, Case{PlaybackSpeed::x2, 2, "2\u00D7", PlaybackSpeed::x4},
                          Case{PlaybackSpeed::x4, 4, "4\u00D7", PlaybackSpeed::x8}, Case{PlaybackSpeed::x8, 8, "8\u00D7", PlaybackSpeed::x1}}) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(playbackSpeedRawValue(c.speed), c.raw);
        EXPECT_EQ(playbackSpeedPlayerRate(c.speed), float(c.raw));
        EXPECT_EQ(playbackSpeedLabel(c.speed), c.label);
        EXPECT_EQ(nextPlaybackSpeed(c.speed), c.next);
        EXPECT_EQ(playbackSpeedFromRawValue(c.raw), c.speed);
    }
    for (const double raw : {0.0, 3.0, 1.5, -1.0, 16.0, double(NAN)})
        EXPECT_EQ(playbackSpeedFromRawValue(raw), std::nullopt) << raw;
}

} // namespace
} // namespace pal
