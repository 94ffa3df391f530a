#include "platform/media/AudioTempoFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

constexpr int rate = 48000;

std::vector<float> stereoSine(double frequency, double seconds)
{
    std::vector<float> samples;
    const auto frames = std::size_t(seconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto v = float(0.5 * std::sin(2 * M_PI * frequency * double(i) / rate));
        samples.insert(samples.end(), {v, v});
    }
    return samples;
}

// From upward zero crossings of the left channel, away from both ends.
double frequencyOf(const std::vector<float>& samples)
{
    const auto frames = samples.size() / 2;
    const std::size_t margin = frames / 10;
    int crossings = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = margin + 1; i + margin < frames; ++i) {
        if (samples[2 * (i - 1)] < 0 && samples[2 * i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    }
    return crossings > 1 ? double(crossings - 1) * rate / double(last - first) : 0;
}

TEST(AudioTempoFilter, ShortensSoundByTheTempoAndKeepsItsPitch)
{
    struct Case {
        double tempo;
        bool pitchMeasurable;
    };
    // 0.25 and 150 lie beyond one stage of the library's filter and are made of several.
    for (const Case c : {Case{2.0, true}, Case{0.5, true}, Case{8.0, true}, Case{1.5, true}, Case{0.25, true},
                         Case{150.0, false}}) {
        SCOPED_TRACE(c.tempo);
        auto filter = AudioTempoFilter::create(c.tempo, rate, 2);
        ASSERT_TRUE(filter.has_value());
        const auto input = stereoSine(440, 4.0);
        std::vector<float> output;
        // Fed in decoder-sized pieces, as the player does.
        for (std::size_t at = 0; at < input.size(); at += 2048) {
            const auto count = std::min<std::size_t>(2048, input.size() - at);
            ASSERT_TRUE(filter->process(std::span(input).subspan(at, count), output).has_value());
        }
        ASSERT_TRUE(filter->finish(output).has_value());
        const double seconds = double(output.size()) / 2 / rate;
        EXPECT_NEAR(seconds, 4.0 / c.tempo, 0.02 * 4.0 / c.tempo + 0.01);
        if (c.pitchMeasurable) {
            EXPECT_NEAR(frequencyOf(output), 440, 3);
        }
    }
}

TEST(AudioTempoFilter, RefusesTemposAndFormatsItCannotServe)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const double tempo : {0.0, -1.0, nan, 1.0 / 128, 20000.0}) {
        const auto filter = AudioTempoFilter::create(tempo, rate, 2);
        ASSERT_FALSE(filter.has_value()) << tempo;
        EXPECT_EQ(filter.error(), MediaError::invalidRequest);
    }
    EXPECT_FALSE(AudioTempoFilter::create(2, 10, 2).has_value());
    EXPECT_FALSE(AudioTempoFilter::create(2, rate, 0).has_value());
    auto filter = AudioTempoFilter::create(2, rate, 1);
    ASSERT_TRUE(filter.has_value());
    std::vector<float> out;
    ASSERT_TRUE(filter->finish(out).has_value());
    EXPECT_FALSE(filter->process(std::vector<float>(100, 0.1f), out).has_value()) << "nothing is fed after the end";
}

} // namespace
} // namespace pal
