#include "platform/media/VideoFrameReader.h"

#include "platform/media/MediaFixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <set>
#include <thread>
#include <utility>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;

constexpr int codedFps = 10;
constexpr int codedFrames = 20;

// Frame threading changes how frames leave the decoder after a seek, so both ways are checked.
constexpr int threadCounts[] = {1, 2};

VideoReadOptions withThreads(int threads)
{
    VideoReadOptions options;
    options.decoderThreadCount = threads;
    return options;
}

VideoReadOptions withSize(QSize size)
{
    VideoReadOptions options;
    options.outputSize = size;
    return options;
}

TEST(VideoFrameReader, ForwardReadingReturnsEveryFrameOnceInOrderWithItsTime)
{
    MediaFixtures fixtures;
    const auto path = fixtures.colourCodedVideo("coded.mp4", codedFps, codedFrames, 10);
    ASSERT_FALSE(path.empty());

    for (const int threads : threadCounts) {
        auto reader = VideoFrameReader::open(path, withThreads(threads));
        ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
        int count = 0;
        for (;;) {
            auto frame = reader->readNext();
            ASSERT_TRUE(frame.has_value()) << mediaErrorDescription(frame.error());
            if (!*frame)
                break;
            const VideoFrame& f = **frame;
            EXPECT_EQ(colourCodedFrameIndex(f.image), count) << "threads " << threads;
            EXPECT_EQ(f.time, (MediaTime{count, codedFps})) << "frame " << count << " came at " << f.time.seconds();
            EXPECT_EQ(f.image.format(), QImage::Format_ARGB32_Premultiplied);
            EXPECT_EQ(f.image.size(), QSize(64, 48));
            ++count;
        }
        EXPECT_EQ(count, codedFrames) << "threads " << threads;
        // The end stays the end.
        auto after = reader->readNext();
        ASSERT_TRUE(after.has_value());
        EXPECT_FALSE(after->has_value());
    }
}

TEST(VideoFrameReader, PicturesHeldAFewAtATimeAreReusedAndNeverOverwrittenWhileHeld)
{
    // An export holds several pictures at once (gathered ahead, being drawn). Their memory comes
    // back once they are let go, and one still held keeps its frame.
    MediaFixtures fixtures;
    const auto path = fixtures.colourCodedVideo("held.mp4", codedFps, codedFrames, 10);
    ASSERT_FALSE(path.empty());
    constexpr std::size_t held = 6;
    auto reader = VideoFrameReader::open(path);
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    std::deque<std::pair<int, QImage>> holding;
    std::set<qint64> pictures; // the storage behind each picture, as QImage numbers it
    for (int index = 0;; ++index) {
        auto frame = reader->readNext();
        ASSERT_TRUE(frame.has_value()) << mediaErrorDescription(frame.error());
        if (!*frame)
            break;
        pictures.insert((*frame)->image.cacheKey() >> 32);
        holding.emplace_back(index, std::move((*frame)->image));
        if (holding.size() > held)
            holding.pop_front();
        for (const auto& [shown, image] : holding)
            ASSERT_EQ(colourCodedFrameIndex(image), shown) << "read up to frame " << index;
    }
    EXPECT_LE(pictures.size(), held + 2) << "over " << codedFrames << " frames";
}

TEST(VideoFrameReader, PicturesOfTwoSizesAskedForInTurnAreReusedWithinASize)
{
    // An export's screen pictures change size each time a zoom starts or ends: within a run of one
    // size the pictures are reused, at a change those nobody holds make room for the new size, and
    // none still held is overwritten.
    MediaFixtures fixtures;
    constexpr int frames = 20;
    const auto path = fixtures.colourCodedVideo("sizes.mp4", codedFps, frames, 10);
    ASSERT_FALSE(path.empty());
    constexpr std::size_t held = 2;
    auto reader = VideoFrameReader::open(path);
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    std::deque<std::pair<int, QImage>> holding;
    std::set<qint64> pictures;
    for (int index = 0; index < frames; ++index) {
        // Five frames at each size in turn.
        const QSize size = (index / 5) % 2 ? QSize(48, 36) : QSize();
        auto frame = reader->advanceTo(MediaTime{index, codedFps}, size);
        ASSERT_TRUE(frame.has_value() && frame->has_value()) << index;
        pictures.insert((*frame)->image.cacheKey() >> 32);
        holding.emplace_back(index, std::move((*frame)->image));
        if (holding.size() > held)
            holding.pop_front();
        for (const auto& [shown, image] : holding)
            ASSERT_EQ(colourCodedFrameIndex(image), shown) << "read up to frame " << index;
    }
    EXPECT_LE(pictures.size(), 4 * (held + 2)) << "over " << frames << " frames in four runs of one size";
}

TEST(VideoFrameReader, ExactGrabReturnsTheFrameOnScreenAtTheTime)
{
    MediaFixtures fixtures;
    // Key frames every 10 frames; B-frames in between.
    const auto path = fixtures.colourCodedVideo("coded.mov", codedFps, codedFrames, 10);
    ASSERT_FALSE(path.empty());

    struct Case {
        MediaTime time;
        int frame;
    };
    const Case cases[] = {
        {{210, 600}, 3},    // 0.35 s
        {{180, 600}, 3},    // exactly at frame 3
        {{179, 600}, 2},    // just before it
        {{0, 600}, 0},
        {{-60, 600}, 0},    // before the first frame: the first frame
        {{599, 600}, 9},    // last frame before a key frame
        {{600, 600}, 10},   // the key frame itself
        {{1190, 600}, 19},
        {{6000, 600}, 19},  // after the end: the last frame
        {{1, 10}, 1},
    };
    for (const int threads : threadCounts) {
        auto reader = VideoFrameReader::open(path, withThreads(threads));
        ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
        // Out of order on purpose: each grab must stand on its own.
        for (const Case& c : cases) {
            const auto frame = reader->frameAt(c.time);
            ASSERT_TRUE(frame.has_value()) << mediaErrorDescription(frame.error());
            EXPECT_EQ(colourCodedFrameIndex(frame->image), c.frame) << c.time.seconds() << " s, threads " << threads;
            EXPECT_EQ(frame->time, (MediaTime{c.frame, codedFps})) << c.time.seconds() << " s";
        }
    }
}

TEST(VideoFrameReader, ForwardReadingContinuesAfterAGrabbedFrame)
{
    MediaFixtures fixtures;
    const auto path = fixtures.colourCodedVideo("coded.mp4", codedFps, codedFrames, 10);
    ASSERT_FALSE(path.empty());
    auto reader = VideoFrameReader::open(path);
    ASSERT_TRUE(reader.has_value());

    ASSERT_EQ(colourCodedFrameIndex(reader->frameAt({210, 600})->image), 3);
    for (int expected = 4; expected < 8; ++expected) {
        const auto next = reader->readNext();
        ASSERT_TRUE(next.has_value() && next->has_value());
        EXPECT_EQ(colourCodedFrameIndex((*next)->image), expected);
    }
    // A grab before the first frame hands out the first; reading goes on with the second.
    ASSERT_EQ(colourCodedFrameIndex(reader->frameAt({-1, 1})->image), 0);
    const auto second = reader->readNext();
    ASSERT_TRUE(second.has_value() && second->has_value());
    EXPECT_EQ(colourCodedFrameIndex((*second)->image), 1);
}

TEST(VideoFrameReader, AMovieCutOffMidFragmentReadsUpToTheCut)
{
    MediaFixtures fixtures;
    // Fragments of 2 s; the cut falls inside the second one.
    const auto whole = fixtures.fragmentedVideo("whole.mp4", 5.0);
    const auto cut = fixtures.cutShort(whole, "cut.mp4", 0.7);
    ASSERT_FALSE(cut.empty());

    auto reader = VideoFrameReader::open(cut);
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    constexpr int intactFrames = 60;
    int count = 0;
    MediaTime first;
    MediaTime last;
    for (;; ++count) {
        const auto frame = reader->readNext();
        ASSERT_TRUE(frame.has_value()) << "after " << count << " frames: " << mediaErrorDescription(frame.error());
        if (!*frame)
            break;
        const MediaTime time = (*frame)->time;
        // Without an edit list the first frame shows after the reordering delay.
        if (count == 0) {
            first = time;
        } else {
            EXPECT_GT(time, last) << "frame " << count;
        }
        // The intact fragment comes out whole; the torn one as far as it decodes.
        if (count < intactFrames) {
            EXPECT_NEAR(time.seconds() - first.seconds(), count / 30.0, 1e-9);
        }
        last = time;
    }
    EXPECT_GE(count, intactFrames);
    EXPECT_LT(count, 150);

    // A time in the torn-off part shows the last frame that survived before it.
    const MediaTime late{49, 10};
    const auto grabbed = reader->frameAt(late);
    ASSERT_TRUE(grabbed.has_value()) << mediaErrorDescription(grabbed.error());
    EXPECT_LE(grabbed->time, late);
    EXPECT_GE(grabbed->time, (MediaTime{first.value + (intactFrames - 1) * first.timescale / 30, first.timescale}));
}

// Reading to the end tells a movie cut short (its index lists pictures past the end of the file)
// from one that ends where it says, whatever its layout.
TEST(VideoFrameReader, ReadingToTheEndTellsWhetherTheFileWasCutShort)
{
    MediaFixtures fixtures;
    const auto indexFirst = fixtures.make("index-first.mp4", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=30:d=2", "-c:v",
                                                              "libx264", "-g", "10", "-movflags", "+faststart"});
    const auto fragmented = fixtures.fragmentedVideo("fragmented.mp4", 5.0);
    struct Case {
        const char* name;
        std::filesystem::path file;
        bool cutShort;
    };
    const Case cases[] = {
        {"whole, index first", indexFirst, false},
        {"index first, second half gone", fixtures.cutShort(indexFirst, "index-first-cut.mp4", 0.5), true},
        {"whole, fragmented", fragmented, false},
        {"fragmented, cut inside a fragment", fixtures.cutShort(fragmented, "fragmented-cut.mp4", 0.7), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        auto reader = VideoFrameReader::open(c.file);
        ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
        int frames = 0;
        for (;; ++frames) {
            const auto frame = reader->readNext();
            ASSERT_TRUE(frame.has_value()) << mediaErrorDescription(frame.error());
            if (!*frame)
                break;
            // Not known before the end.
            if (frames == 0)
                EXPECT_FALSE(reader->endedBeforeItsIndex());
        }
        EXPECT_GT(frames, 0);
        EXPECT_EQ(reader->endedBeforeItsIndex(), c.cutShort);
    }
}

TEST(VideoFrameReader, ScalesToTheRequestedSize)
{
    MediaFixtures fixtures;
    const auto path = fixtures.colourCodedVideo("coded.mp4", codedFps, 5, 10);
    ASSERT_FALSE(path.empty());
    auto reader = VideoFrameReader::open(path, withSize(QSize(200, 30)));
    ASSERT_TRUE(reader.has_value());
    const auto frame = reader->frameAt({2, 10});
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->image.size(), QSize(200, 30));
    EXPECT_EQ(colourCodedFrameIndex(frame->image), 2);
    // Opaque video stays opaque.
    EXPECT_EQ(qAlpha(frame->image.pixel(0, 0)), 255);
    EXPECT_EQ(qAlpha(frame->image.pixel(199, 29)), 255);
}

// Mean difference per channel of two pictures of one size.
double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(VideoFrameReader, APictureAskedForAtTheSizeItIsDrawnLooksLikeTheFullPictureDrawnSmoothlyAtThatSize)
{
    // An export asks for the picture at the size its card draws it (a little smaller than the
    // movie) to copy it instead of resampling it: the picture must look as that resampling would.
    // Grey detail, as text on a screen is: colour is stored at half size and blurs anyway.
    MediaFixtures fixtures;
    const auto path = fixtures.make("detail.mp4", {"-f", "lavfi", "-i", "testsrc2=s=320x180:r=10:d=1,hue=s=0", "-c:v",
                                                   "libx264", "-crf", "12", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(path.empty());
    const QSize drawn(282, 159);
    auto reader = VideoFrameReader::open(path);
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    const auto full = reader->advanceTo({5, 10});
    ASSERT_TRUE(full.has_value() && full->has_value());
    const auto small = reader->advanceTo({5, 10}, drawn);
    ASSERT_TRUE(small.has_value() && small->has_value());
    EXPECT_EQ((*small)->image.size(), drawn);
    EXPECT_EQ((*small)->time, (*full)->time);
    EXPECT_EQ(reader->framesConverted(), 2);
    // Asked again at that size: converted once only.
    ASSERT_TRUE(reader->advanceTo({5, 10}, drawn).has_value());
    EXPECT_EQ(reader->framesConverted(), 2);

    QImage smoothDraw(drawn, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter painter(&smoothDraw);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(), QSizeF(drawn)), (*full)->image);
    }
    // A reader of that size averages every pixel under each of its own: softer than the draw.
    auto averaging = VideoFrameReader::open(path, withSize(drawn));
    ASSERT_TRUE(averaging.has_value());
    const auto averaged = averaging->advanceTo({5, 10});
    ASSERT_TRUE(averaged.has_value() && averaged->has_value());
    const double asDrawn = meanDifference((*small)->image, smoothDraw);
    EXPECT_LT(asDrawn, 1.0);
    EXPECT_LT(asDrawn, meanDifference((*averaged)->image, smoothDraw) * 0.5);
}

TEST(VideoFrameReader, PicturesOfAMovieWithoutAlphaAreSaidToBeOpaque)
{
    MediaFixtures fixtures;
    const auto plain = fixtures.colourCodedVideo("coded.mp4", codedFps, 5, 10);
    const auto withAlpha = fixtures.make("alpha.mov", {"-f", "lavfi", "-i", "color=c=red@0.5:s=64x48:r=10:d=0.3,format=rgba",
                                                      "-c:v", "prores_ks", "-profile:v", "4444", "-pix_fmt", "yuva444p10le"});
    ASSERT_FALSE(plain.empty() || withAlpha.empty());
    struct Case {
        std::filesystem::path path;
        bool opaque;
    };
    for (const Case& c : {Case{plain, true}, Case{withAlpha, false}}) {
        auto reader = VideoFrameReader::open(c.path);
        ASSERT_TRUE(reader.has_value()) << c.path;
        const auto next = reader->readNext();
        ASSERT_TRUE(next.has_value() && next->has_value()) << c.path;
        EXPECT_EQ((*next)->opaque, c.opaque) << c.path;
        const auto grabbed = reader->frameAt({1, 10});
        ASSERT_TRUE(grabbed.has_value()) << c.path;
        EXPECT_EQ(grabbed->opaque, c.opaque) << c.path;
        for (const QSize size : {QSize(), QSize(40, 30)}) {
            const auto shown = reader->advanceTo({2, 10}, size);
            ASSERT_TRUE(shown.has_value() && shown->has_value()) << c.path;
            EXPECT_EQ((*shown)->opaque, c.opaque) << c.path;
        }
    }
    // Half transparent indeed.
    EXPECT_NEAR(qAlpha(VideoFrameReader::open(withAlpha)->readNext().value()->image.pixel(1, 1)), 128, 2);
}

TEST(VideoFrameReader, RefusesFilesWithoutVideoAndBadRequests)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", 0.5, 48000, 440, 0.5, 0.5);
    const auto text = fixtures.textFile("notes.mp4", "not a movie");
    const auto video = fixtures.colourCodedVideo("coded.mp4", codedFps, 5, 10);
    ASSERT_FALSE(tone.empty());
    ASSERT_FALSE(video.empty());

    EXPECT_EQ(VideoFrameReader::open(tone).error(), MediaError::noVideoTrack);
    EXPECT_EQ(VideoFrameReader::open(text).error(), MediaError::notMedia);
    EXPECT_EQ(VideoFrameReader::open(video, withSize(QSize(100000, 10))).error(), MediaError::invalidRequest);
    EXPECT_EQ(VideoFrameReader::open(video, withThreads(-1)).error(), MediaError::invalidRequest);
    auto reader = VideoFrameReader::open(video);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->frameAt(MediaTime{1, 0}).error(), MediaError::invalidRequest);
    EXPECT_EQ(reader->advanceTo(MediaTime{1, 10}, QSize(100000, 10)).error(), MediaError::invalidRequest);
}

TEST(VideoFrameReader, StoppingFromAnotherThreadEndsReadingWithCancelled)
{
    MediaFixtures fixtures;
    const auto path = fixtures.patternVideo("long.mp4", 60, 10.0);
    ASSERT_FALSE(path.empty());
    std::stop_source stop;
    VideoReadOptions options;
    options.open.stopToken = stop.get_token();
    auto reader = VideoFrameReader::open(path, options);
    ASSERT_TRUE(reader.has_value());

    constexpr int framesBeforeStop = 10;
    std::atomic<bool> stopRequested = false;
    std::atomic<int> framesRead = 0;
    std::optional<MediaError> ended;
    std::jthread worker([&] {
        for (;;) {
            if (framesRead == framesBeforeStop)
                stopRequested.wait(false); // hold here until the other thread has asked to stop
            const auto frame = reader->readNext();
            if (!frame) {
                ended = frame.error();
                return;
            }
            if (!*frame)
                return;
            ++framesRead;
        }
    });
    while (framesRead < framesBeforeStop)
        std::this_thread::yield();
    stop.request_stop();
    stopRequested = true;
    stopRequested.notify_all();
    worker.join();

    ASSERT_TRUE(ended.has_value()) << "reading ran to the end of the file";
    EXPECT_EQ(*ended, MediaError::cancelled);
    EXPECT_EQ(framesRead, framesBeforeStop);
    // A grab after the stop is cancelled too, without decoding.
    EXPECT_EQ(reader->frameAt({1, 1}).error(), MediaError::cancelled);
}

} // namespace
} // namespace pal
