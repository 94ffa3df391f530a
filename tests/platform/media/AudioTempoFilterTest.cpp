#include "platform/media/AudioTempoFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal::audio_tempo_filter_test {
namespace {

constexpr int rate = 48000;
constexpr double toneFrequency = 440.0;

std::vector<float> stereoTone(double seconds)
{
    std::vector<float> samples;
    for (int n = 0; n < int(seconds * rate); ++n) {
        const auto s = float(0.5 * std::sin(2.0 * M_PI * toneFrequency * n / rate));
        samples.push_back(s);
        samples.push_back(s);
    }
    return samples;
}

// Upward zero crossings of the left channel per second, away from the ends.
double frequencyOf(const std::vector<float>& interleaved)
{
    const std::size_t frames = interleaved.size() / 2;
    const std::size_t margin = rate / 10;
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = margin + 1; i + margin < frames; ++i) {
        if (interleaved[2 * (i - 1)] < 0 && interleaved[2 * i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0.0;
}

TEST(AudioTempoFilter, ChangesTheLengthAndKeepsThePitch)
{
    constexpr double inputSeconds = 2.0;
    // 0.25 and 150 lie beyond what one atempo instance reaches.
    for (const double speed : {0.25, 0.5, 1.5, 2.0, 150.0}) {
        auto filter = AudioTempoFilter::open(speed, rate, 2);
        ASSERT_TRUE(filter.has_value()) << speed;
        const auto input = stereoTone(inputSeconds);
        std::vector<float> output;
        // Fed in uneven runs, as decoded sound comes.
        for (std::size_t at = 0; at < input.size();) {
            const std::size_t run = std::min<std::size_t>(input.size() - at, 2 * 1234);
            ASSERT_TRUE(filter->push(std::span(input).subspan(at, run), output));
            at += run;
        }
        ASSERT_TRUE(filter->finish(output));
        const double seconds = double(output.size()) / 2 / rate;
        EXPECT_NEAR(seconds, inputSeconds / speed, 0.03 + 0.01 * inputSeconds / speed) << speed;
        if (seconds > 0.5) {
            EXPECT_NEAR(frequencyOf(output), toneFrequency, 3.0) << speed;
        }
    }
}

TEST(AudioTempoFilter, RefusesSpeedsAndShapesItCannotPlay)
{
    for (const double speed : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(AudioTempoFilter::open(speed, rate, 2).error(), MediaError::invalidRequest) << speed;
    EXPECT_EQ(AudioTempoFilter::open(2.0, rate, 0).error(), MediaError::invalidRequest);
    EXPECT_EQ(AudioTempoFilter::open(2.0, 0, 2).error(), MediaError::invalidRequest);

    auto filter = AudioTempoFilter::open(2.0, rate, 2);
    ASSERT_TRUE(filter.has_value());
    std::vector<float> output;
    const std::vector<float> halfFrame{0.1f, 0.2f, 0.3f};
    EXPECT_EQ(filter->push(halfFrame, output).error(), MediaError::invalidRequest);
}

} // namespace
} // namespace pal::audio_tempo_filter_test
