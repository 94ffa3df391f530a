#include "platform/media/LeadingVideoSample.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"

#include <gtest/gtest.h>

namespace pal::leading_video_sample_test {
namespace {

using test::MediaFixtures;
constexpr auto ms = test::milliseconds;

// Colour-coded clips 0.1 s a frame whose first frame shows at 0.12 s, with the edit list changed.
TEST(LeadingVideoSample, ReportsTheFirstSampleAndTheEditThatShowsIt)
{
    MediaFixtures fixtures;
    const auto clip = test::timedColourCodedVideo(fixtures, "clip.mov", 10, 10, 0.12);
    ASSERT_FALSE(clip.empty());
    struct Case {
        const char* name;
        double emptySeconds;
        double skippedSeconds;
        MediaTime presentation;
        MediaTime editStart;
    };
    const Case cases[] = {
        {"as written", 0.12, 0, ms(120), ms(120)},
        // The demuxer moves the samples with the empty edit.
        {"longer empty edit", 0.2, 0, ms(200), ms(200)},
        // The shown edit starts 0.08 s into the first sample: the demuxer hands that sample out (at
        // 0.1 s, marked to be dropped once decoded) and nothing shows before 0.2 s. Only the edit
        // list tells.
        {"first sample partly shown", 0.2, 0.08, ms(100), ms(200)},
        // An edit that starts before the first sample: the demuxer puts that sample at the edit.
        {"shown edit starts before the first sample", 0.05, -0.07, ms(50), ms(50)},
    };
    for (const Case& c : cases) {
        const auto file = test::withLeadingEdit(fixtures, clip, std::string(c.name) + ".mov", c.emptySeconds,
                                                c.skippedSeconds);
        ASSERT_FALSE(file.empty());
        const auto sample = readLeadingVideoSample(file);
        ASSERT_TRUE(sample.has_value()) << c.name << ": " << mediaErrorDescription(sample.error());
        ASSERT_TRUE(sample->has_value()) << c.name;
        EXPECT_EQ((*sample)->presentationTime, c.presentation) << c.name;
        EXPECT_EQ((*sample)->firstShownEditStart, c.editStart) << c.name;
        EXPECT_EQ((*sample)->duration, ms(100)) << c.name;
    }
}

} // namespace
} // namespace pal::leading_video_sample_test
