#include "platform/audio/PeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace pal {
namespace {

constexpr int rate = 48000;

// Stereo frames of a 440 Hz tone, the right channel at half the left's level.
std::vector<float> tone(double amplitude, double seconds)
{
    std::vector<float> samples;
    for (int i = 0; i < int(seconds * rate); ++i) {
        const double v = amplitude * std::sin(2 * M_PI * 440 * i / rate);
        samples.push_back(float(v));
        samples.push_back(float(v / 2));
    }
    return samples;
}

TEST(PeakLimiter, PassesQuietSoundAndHoldsLoudSoundDownWithoutClippingIt)
{
    PeakLimiter limiter(2, rate);
    std::vector<float> quiet = tone(0.5, 0.1);
    const std::vector<float> original = quiet;
    limiter.process(quiet.data(), quiet.size() / 2);
    EXPECT_EQ(quiet, original);

    // Loud: nothing leaves [-1, 1], the channels keep their balance, and the tone keeps its shape
    // (scaled, not flattened at the top as clipping would).
    std::vector<float> loud = tone(2.0, 0.5);
    limiter.process(loud.data(), loud.size() / 2);
    int atTheCeiling = 0;
    for (std::size_t i = 0; i < loud.size(); i += 2) {
        EXPECT_LE(std::abs(loud[i]), 1.0f);
        if (std::abs(loud[i]) > 0.999f)
            ++atTheCeiling;
        if (std::abs(loud[i]) > 1e-3f) {
            EXPECT_NEAR(loud[i + 1] / loud[i], 0.5f, 1e-4f);
        }
    }
    // Clipping would hold 70 % of a tone at twice full scale at the ceiling; the limiter only the
    // few samples around each crest.
    EXPECT_LT(atTheCeiling, int(loud.size() / 2 / 4));
    EXPECT_NEAR(limiter.gain(), 0.5f, 0.03f);

    // Quiet again: the gain lets go within a few tenths of a second.
    std::vector<float> after = tone(0.5, 0.4);
    limiter.process(after.data(), after.size() / 2);
    EXPECT_GT(limiter.gain(), 0.99f);

    // Sample values that aren't numbers become silence.
    std::vector<float> broken{std::numeric_limits<float>::quiet_NaN(), 0.25f, std::numeric_limits<float>::infinity(), 0.1f};
    PeakLimiter(2, rate).process(broken.data(), 2);
    EXPECT_EQ(broken, (std::vector<float>{0.0f, 0.25f, 0.0f, 0.1f}));
}

} // namespace
} // namespace pal
