#include "render/CameraLeadingFrameTiming.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

using test::MediaFixtures;
constexpr auto ms = test::milliseconds;
using Error = CameraLeadingFrameTiming::Error;

TEST(CameraLeadingFrameTiming, FirstSampleTimeIsTheLaterOfTheSampleAndItsEdit)
{
    MediaFixtures fixtures;
    const auto clip = test::timedColourCodedVideo(fixtures, "camera.mov", 10, 10, 0.12);
    ASSERT_FALSE(clip.empty());
    struct Case {
        const char* name;
        double emptySeconds;
        double skippedSeconds;
        MediaTime firstSampleTime;
    };
    const Case cases[] = {
        {"first sample at 0.12 s", 0.12, 0, ms(120)},
        {"edit list starting at 0.2 s over a sample that would start earlier", 0.2, 0.08, ms(200)},
        {"edit list starting before the first sample", 0.05, -0.07, ms(50)},
    };
    for (const Case& c : cases) {
        const auto file = test::withLeadingEdit(fixtures, clip, "edited.mov", c.emptySeconds, c.skippedSeconds);
        ASSERT_FALSE(file.empty());
        const auto timing = CameraLeadingFrameTiming::read(file);
        ASSERT_TRUE(timing.has_value()) << c.name << ": " << timing.error().description();
        ASSERT_TRUE(timing->has_value()) << c.name;
        EXPECT_EQ((*timing)->firstSampleTime, c.firstSampleTime) << c.name;
        EXPECT_EQ((*timing)->firstSampleDuration, ms(100)) << c.name;

        auto loaded = CameraLeadingFrameTiming::load(file);
        loaded.waitForFinished();
        EXPECT_EQ(loaded.result(), timing) << c.name;
    }
}

TEST(CameraLeadingFrameTiming, NoSampleNoVideoAndCancellation)
{
    MediaFixtures fixtures;
    const auto empty = fixtures.emptyVideoTrack("empty.mp4");
    const auto tone = fixtures.sineTone("tone.m4a", 0.5, 48000, 440, 0.5, 0.5);
    const auto clip = fixtures.colourCodedVideo("clip.mov", 10, 5, 5);
    const auto text = fixtures.textFile("notes.mov", "not a movie");
    ASSERT_FALSE(empty.empty() || tone.empty() || clip.empty());

    const auto none = CameraLeadingFrameTiming::read(empty);
    ASSERT_TRUE(none.has_value()) << none.error().description();
    EXPECT_FALSE(none->has_value());
    EXPECT_EQ(CameraLeadingFrameTiming::read(tone).error(), Error{Error::Kind::fileReadCorruptFile});
    EXPECT_EQ(CameraLeadingFrameTiming::read(fixtures.folder() / "missing.mov").error(),
              (Error{Error::Kind::platform, MediaError::fileMissing}));
    EXPECT_EQ(CameraLeadingFrameTiming::read(text).error(), (Error{Error::Kind::platform, MediaError::notMedia}));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_EQ(CameraLeadingFrameTiming::read(clip, stop.get_token()).error(), Error{Error::Kind::cancelled});
    // A missing file isn't even looked at once cancelled.
    EXPECT_EQ(CameraLeadingFrameTiming::read(fixtures.folder() / "missing.mov", stop.get_token()).error(),
              Error{Error::Kind::cancelled});
}

} // namespace
} // namespace pal
