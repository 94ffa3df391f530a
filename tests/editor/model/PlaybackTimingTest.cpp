#include "editor/model/AudioOutputClock.h"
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

// The output's frame counter and the steady clock, both moved by hand.
struct ClockInputs {
    std::int64_t frames = 0;
    double steady = 100;
    AudioOutputClock clock{[this] { return frames; }, [this] { return steady; }};

    double step(double seconds, bool outputRuns)
    {
        steady += seconds;
        if (outputRuns)
            frames += std::int64_t(seconds * audioOutputSampleRate);
        return clock.seconds();
    }
};

TEST(AudioOutputClock, FollowsTheOutputAndRunsOnThroughASilenceWithoutGoingBack)
{
    ClockInputs in;
    EXPECT_EQ(in.clock.seconds(), 0.0);

    // The output runs 2 % slow against the steady clock: the clock follows the output.
    for (int i = 0; i < 50; ++i) {
        in.steady += 0.02;
        in.frames += std::int64_t(0.0196 * audioOutputSampleRate);
        in.clock.seconds();
    }
    EXPECT_NEAR(in.clock.seconds(), 0.98, 0.001);

    // Between chunks, the steady clock fills in.
    const double before = in.clock.seconds();
    EXPECT_NEAR(in.step(0.01, false), before + 0.01, 1e-9);

    // The output stalls for a second: time carries on.
    double last = in.clock.seconds();
    for (int i = 0; i < 50; ++i) {
        const double now = in.step(0.02, false);
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_NEAR(last, before + 1.01, 1e-6);

    // It resumes: never back, and on from where the silence left it.
    for (int i = 0; i < 20; ++i) {
        const double now = in.step(0.02, true);
        EXPECT_GE(now, last);
        last = now;
    }
    EXPECT_NEAR(last, before + 1.01 + 0.4, 0.03);
}

} // namespace
} // namespace pal
