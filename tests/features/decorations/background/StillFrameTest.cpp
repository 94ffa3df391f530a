#include "features/decorations/background/StillFrame.h"
#include "platform/media/MediaFixtures.h"

#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

using test::colourCodedFrameIndex;

class StillFrame : public ::testing::Test {
protected:
    test::MediaFixtures fixtures;
};

TEST_F(StillFrame, TakesTheExactFrameOnScreenAtTheTime)
{
    // Ten frames at 10 fps, a key frame every 5 and reordered frames: frame n is on screen from
    // n / 10 s on.
    const auto clip = fixtures.colourCodedVideo("counted.mov", 10, 10, 5);
    ASSERT_FALSE(clip.empty());
    struct Case {
        double seconds;
        int frame;
    };
    const Case cases[] = {
        {0.35, 3}, {0.0, 0}, {0.7, 7}, {0.699, 6}, {0.95, 9}, {-1.0, 0}, {std::nan(""), 0},
        {-std::numeric_limits<double>::infinity(), 0},
    };
    for (const Case& c : cases) {
        const auto still = grabStillFrame(clip, c.seconds);
        ASSERT_TRUE(still) << c.seconds;
        EXPECT_EQ(still->size(), QSize(64, 48)) << c.seconds;
        EXPECT_EQ(colourCodedFrameIndex(*still), c.frame) << c.seconds;
    }
}

TEST_F(StillFrame, ARotatedRecordingComesBackUpright)
{
    const auto stored = fixtures.patternVideo("stored.mov", 30, 1.0);
    const auto turned = fixtures.rotatedVideo("turned.mov", 90); // the same pattern, shown turned
    ASSERT_FALSE(stored.empty() || turned.empty());
    const auto plain = grabStillFrame(stored, 0.5);
    const auto upright = grabStillFrame(turned, 0.5);
    ASSERT_TRUE(plain && upright);
    EXPECT_EQ(upright->size(), plain->size().transposed());
    EXPECT_EQ(*upright, plain->transformed(QTransform().rotate(90)));
}

TEST_F(StillFrame, ABoundedGrabScalesTheFrameWithItsAspect)
{
    const auto wide = fixtures.patternVideo("wide.mov", 30, 0.5, {640, 360});
    const auto turned = fixtures.rotatedVideo("turned.mov", 90);
    ASSERT_FALSE(wide.empty() || turned.empty());
    struct Case {
        std::filesystem::path file;
        int maxPixelSize;
        QSize size;
    };
    const Case cases[] = {
        {wide, 320, {320, 180}}, {wide, 640, {640, 360}}, {wide, 1000, {640, 360}}, {wide, 0, {640, 360}},
        {turned, 32, {24, 32}},
    };
    for (const Case& c : cases) {
        const auto still = grabStillFrame(c.file, 0.2, {}, c.maxPixelSize);
        ASSERT_TRUE(still) << c.file << " " << c.maxPixelSize;
        EXPECT_EQ(still->size(), c.size) << c.file << " " << c.maxPixelSize;
    }
}

TEST_F(StillFrame, AnythingUnreadableGivesNothing)
{
    const auto text = fixtures.textFile("notes.mov", "not a movie");
    const auto audioOnly = fixtures.sineTone("tone.m4a", 0.5, 48000, 440, 0.5, 0.5);
    const auto clip = fixtures.colourCodedVideo("clip.mov", 10, 5, 5);
    for (const auto& file : {text, audioOnly, fixtures.folder() / "missing.mov", fixtures.folder()})
        EXPECT_FALSE(grabStillFrame(file, 0.2)) << file;
    EXPECT_FALSE(grabStillFrame(clip, std::numeric_limits<double>::infinity()));

    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(grabStillFrame(clip, 0.2, stop.get_token()));
}

TEST_F(StillFrame, RunsOffTheCallingThread)
{
    const auto clip = fixtures.colourCodedVideo("async.mov", 10, 10, 5);
    auto future = stillFrameImage(clip, 0.35);
    future.waitForFinished();
    ASSERT_TRUE(future.result());
    EXPECT_EQ(colourCodedFrameIndex(*future.result()), 3);

    auto missing = stillFrameImage(fixtures.folder() / "missing.mov", 0.0);
    missing.waitForFinished();
    EXPECT_FALSE(missing.result());
}

} // namespace
} // namespace pal
