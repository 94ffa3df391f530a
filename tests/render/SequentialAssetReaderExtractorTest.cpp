#include "render/SequentialAssetReaderExtractor.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace pal::sequential_asset_reader_extractor_test {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;
constexpr auto ms = test::milliseconds;
using Reader = SequentialAssetReaderExtractor;

std::string describe(const Reader::Error& error)
{
    return error.description();
}

// Ten colour-coded frames 0.1 s apart, the first at 0.12 s: frame n starts at 120 + 100 n ms.
TEST(SequentialAssetReaderExtractor, HandsOutTheLastFrameAtOrBeforeEachTimeAndRestartsWhenTimeGoesBack)
{
    MediaFixtures fixtures;
    const auto clip = test::timedColourCodedVideo(fixtures, "clip.mov", 10, 10, 0.12);
    ASSERT_FALSE(clip.empty());
    VideoReadOptions options;
    options.outputSize = QSize(32, 24);
    auto reader = Reader::open(clip, options);
    ASSERT_TRUE(reader.has_value()) << describe(reader.error());
    EXPECT_EQ(reader->decodedSampleCount(), 0) << "nothing decoded before the first request";

    struct Step {
        MediaTime time;
        int frame;
        int restarts;
        bool decodesNothing = false;
    };
    const Step steps[] = {
        {ms(50), 0, 0},   // before the first frame: the first frame, which starts later
        {ms(350), 2, 0},  // between frames
        {ms(350), 2, 0, true}, // the same time again
        {ms(420), 3, 0},  // exactly at a frame
        {ms(500), 3, 0},
        {ms(200), 0, 1},  // back in time: one restart from the start of the file
        {ms(1020), 9, 1}, // the last frame
        {ms(5000), 9, 1}, // past the end, and on
        {ms(6000), 9, 1, true},
    };
    for (const Step& step : steps) {
        const std::int64_t decodedBefore = reader->decodedSampleCount();
        const auto frame = reader->frameAt(step.time);
        ASSERT_TRUE(frame.has_value()) << step.time.value << " ms: " << describe(frame.error());
        EXPECT_EQ(colourCodedFrameIndex(frame->image), step.frame) << step.time.value << " ms";
        EXPECT_EQ(frame->presentationTime, ms(120 + 100 * step.frame)) << step.time.value << " ms";
        EXPECT_EQ(frame->image.size(), QSize(32, 24));
        EXPECT_EQ(frame->image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(reader->restartCount(), step.restarts) << step.time.value << " ms";
        if (step.decodesNothing) {
            EXPECT_EQ(reader->decodedSampleCount(), decodedBefore) << step.time.value << " ms";
        }
    }
    EXPECT_GT(reader->restartMilliseconds(), 0.0);
}

// A 60-fps movie read in order at the export's rate: every frame is decoded once, and only the frames
// handed out become pictures (a 15-fps GIF passes over three frames in four).
TEST(SequentialAssetReaderExtractor, AnExportInOrderDecodesTheFileOnceAndConvertsOnlyTheFramesItShows)
{
    MediaFixtures fixtures;
    const auto clip = fixtures.patternVideo("ten-seconds.mov", 60, 10.0, {64, 48});
    ASSERT_FALSE(clip.empty());
    for (const int rate : {60, 15, 7}) {
        auto reader = Reader::open(clip);
        ASSERT_TRUE(reader.has_value()) << describe(reader.error());
        const int requests = 10 * rate;
        for (int i = 0; i < requests; ++i) {
            const MediaTime time = *MediaTime::fromSeconds(double(i) / rate);
            const auto frame = reader->frameAt(time);
            ASSERT_TRUE(frame.has_value()) << rate << " fps, frame " << i << ": " << describe(frame.error());
            // The frame on screen: the last of the movie's 1/60-s frames starting at or before the time.
            ASSERT_EQ(frame->presentationTime, *MediaTime::fromSeconds(std::floor(i * 60.0 / rate + 1e-9) / 60.0))
                << rate << " fps, frame " << i;
        }
        EXPECT_EQ(reader->restartCount(), 0) << rate << " fps";
        // The frames up to the last one shown and the one after it, which ends it.
        const std::int64_t lastShown = std::int64_t(std::floor((requests - 1) * 60.0 / rate + 1e-9));
        EXPECT_EQ(reader->decodedSampleCount(), std::min<std::int64_t>(600, lastShown + 2)) << rate << " fps";
        EXPECT_EQ(reader->convertedSampleCount(), requests) << rate << " fps";
    }
}

TEST(SequentialAssetReaderExtractor, RefusesWhatItCannotReadInOrder)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", 0.5, 48000, 440, 0.5, 0.5);
    const auto turned = fixtures.rotatedVideo("turned.mov", 90);
    const auto text = fixtures.textFile("notes.mov", "not a movie");
    const auto empty = fixtures.emptyVideoTrack("empty.mp4");
    ASSERT_FALSE(tone.empty() || turned.empty() || empty.empty());

    EXPECT_EQ(Reader::open(tone).error(), Reader::Error{Reader::ReaderError::noVideoTrack});
    EXPECT_EQ(Reader::open(turned).error(), Reader::Error{Reader::ReaderError::unsupportedPreferredTransform});
    EXPECT_EQ(Reader::open(text).error(), Reader::Error{MediaError::notMedia});

    // A video track without samples opens, and every request finds nothing to show.
    auto reader = Reader::open(empty);
    ASSERT_TRUE(reader.has_value()) << describe(reader.error());
    for (const MediaTime time : {ms(0), ms(500), ms(100)}) {
        const auto frame = reader->frameAt(time);
        ASSERT_FALSE(frame.has_value());
        EXPECT_EQ(frame.error(), Reader::Error{Reader::ReaderError::noVideoSample});
    }
}

} // namespace
} // namespace pal::sequential_asset_reader_extractor_test
