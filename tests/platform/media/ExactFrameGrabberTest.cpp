#include "platform/media/ExactFrameGrabber.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <filesystem>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;
constexpr auto ms = test::milliseconds;
using Tolerance = ExactFrameGrabber::Tolerance;

// Ten frames 0.1 s apart, the first shown at 0.12 s: frame n starts at 120 + 100 n ms.
TEST(ExactFrameGrabber, GivesTheFrameOnScreenOrTheFirstOneStartingFromTheTime)
{
    MediaFixtures fixtures;
    const auto clip = test::timedColourCodedVideo(fixtures, "clip.mov", 10, 10, 0.12);
    ASSERT_FALSE(clip.empty());
    struct Case {
        MediaTime time;
        Tolerance tolerance;
        int frame; // -1: no such frame
    };
    const Case cases[] = {
        {ms(350), Tolerance::none, 2},     {ms(50), Tolerance::none, 0},      {ms(320), Tolerance::none, 2},
        {ms(319), Tolerance::none, 1},     {ms(5000), Tolerance::none, 9},    {ms(320), Tolerance::anyLater, 2},
        {ms(321), Tolerance::anyLater, 3}, {ms(50), Tolerance::anyLater, 0},  {ms(1020), Tolerance::anyLater, 9},
        {ms(1021), Tolerance::anyLater, -1}, {ms(420), Tolerance::none, 3},   {ms(619), Tolerance::anyLater, 5},
    };
    // One grabber through all the cases in this order (forward and back), and a fresh one per case:
    // each answer stands on its own.
    ExactFrameGrabber kept(clip);
    for (const Case& c : cases) {
        ExactFrameGrabber fresh(clip);
        for (ExactFrameGrabber* grabber : {&kept, &fresh}) {
            const auto frame = grabber->copyImage(c.time, c.tolerance);
            if (c.frame < 0) {
                ASSERT_FALSE(frame.has_value()) << c.time.value << " ms";
                EXPECT_EQ(frame.error(), MediaError::invalidRequest);
                continue;
            }
            ASSERT_TRUE(frame.has_value()) << c.time.value << " ms: " << mediaErrorDescription(frame.error());
            EXPECT_EQ(colourCodedFrameIndex(frame->image), c.frame) << c.time.value << " ms";
            EXPECT_EQ(frame->time, ms(120 + 100 * c.frame)) << c.time.value << " ms";
        }
    }
}

TEST(ExactFrameGrabber, ReadingOnFromTheLastGrabGivesWhatASeekWould)
{
    MediaFixtures fixtures;
    // 21 frames at 5 fps with a key frame every 10: steps shorter and longer than the reach of
    // reading on, across key frames, and back.
    const auto clip = fixtures.colourCodedVideo("coded.mov", 5, 21, 10);
    ASSERT_FALSE(clip.empty());
    const double seconds[] = {0.0, 0.1, 0.2, 0.39, 0.4, 1.9, 2.1, 2.1, 4.15, 4.5, 1.0, 1.05, 3.5, 3.2};
    ExactFrameGrabber grabber(clip);
    for (const double s : seconds) {
        const MediaTime time = *MediaTime::fromSeconds(s);
        const auto read = grabber.copyImage(time);
        const auto sought = ExactFrameGrabber(clip).copyImage(time);
        ASSERT_TRUE(read.has_value() && sought.has_value()) << s;
        EXPECT_EQ(read->time, sought->time) << s;
        EXPECT_EQ(colourCodedFrameIndex(read->image), colourCodedFrameIndex(sought->image)) << s;
        EXPECT_EQ(colourCodedFrameIndex(read->image), std::min(int(s * 5 + 1e-9), 20)) << s;
    }
}

TEST(ExactFrameGrabber, TurnsPicturesUprightAtTheSizeAskedFor)
{
    MediaFixtures fixtures;
    const auto stored = fixtures.patternVideo("stored.mov", 30, 1.0);
    const auto turned = fixtures.rotatedVideo("turned.mov", 90); // the same pattern, shown turned
    ASSERT_FALSE(stored.empty() || turned.empty());
    VideoReadOptions storedSize;
    storedSize.outputSize = QSize(32, 24);
    VideoReadOptions uprightSize;
    uprightSize.outputSize = QSize(24, 32);

    const auto plain = ExactFrameGrabber(stored, storedSize).copyImage(ms(500));
    const auto upright = ExactFrameGrabber(turned, uprightSize).copyImage(ms(500));
    ASSERT_TRUE(plain.has_value() && upright.has_value());
    EXPECT_EQ(upright->image.size(), QSize(24, 32));
    EXPECT_EQ(upright->image, plain->image.transformed(QTransform().rotate(90)));
}

TEST(ExactFrameGrabber, FailuresAreReportedAndTheNextRequestOpensTheFileAgain)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", 0.5, 48000, 440, 0.5, 0.5);
    const auto clip = fixtures.colourCodedVideo("clip.mov", 10, 5, 5);
    ASSERT_FALSE(tone.empty() || clip.empty());
    EXPECT_EQ(ExactFrameGrabber(tone).copyImage(ms(0)).error(), MediaError::noVideoTrack);
    EXPECT_EQ(ExactFrameGrabber(clip).copyImage(MediaTime{1, 0}).error(), MediaError::invalidRequest);

    const auto later = fixtures.folder() / "later.mov";
    ExactFrameGrabber grabber(later);
    EXPECT_EQ(grabber.copyImage(ms(200)).error(), MediaError::fileMissing);
    std::filesystem::copy_file(clip, later);
    const auto frame = grabber.copyImage(ms(200));
    ASSERT_TRUE(frame.has_value()) << mediaErrorDescription(frame.error());
    EXPECT_EQ(colourCodedFrameIndex(frame->image), 2);
}

} // namespace
} // namespace pal
