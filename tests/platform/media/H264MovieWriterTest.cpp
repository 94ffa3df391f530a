#include "platform/media/H264MovieWriter.h"
#include "platform/media/VideoFrameReader.h"
#include "platform/media/VideoPictureConverter.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

namespace pal {
namespace {

namespace fs = std::filesystem;

constexpr int movieWidth = 320;
constexpr int movieHeight = 180;

H264OutputSettings settings()
{
    return {movieWidth, movieHeight, 2'000'000, 60, 30};
}

// Noise, so that every picture keeps the encoder's threads busy.
std::shared_ptr<const MediaTrackWriterPayload> noiseFrame(VideoPictureConverter& converter, std::uint32_t seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint32_t> pixels(std::size_t(movieWidth) * movieHeight);
    for (std::uint32_t& pixel : pixels)
        pixel = 0xff000000u | (random() & 0x00ffffffu);
    auto frame = converter.convert(reinterpret_cast<const std::uint8_t*>(pixels.data()), movieWidth, movieHeight, movieWidth * 4);
    EXPECT_TRUE(frame.has_value());
    return frame ? *frame : nullptr;
}

// A picture of one colour, its red, green and blue in the bytes of `rgb`.
std::shared_ptr<const MediaTrackWriterPayload> solidFrame(VideoPictureConverter& converter, std::uint32_t rgb)
{
    const std::vector<std::uint32_t> pixels(std::size_t(movieWidth) * movieHeight, 0xff000000u | rgb);
    auto frame = converter.convert(reinterpret_cast<const std::uint8_t*>(pixels.data()), movieWidth, movieHeight, movieWidth * 4);
    EXPECT_TRUE(frame.has_value());
    return frame ? *frame : nullptr;
}

std::int64_t framesIn(const fs::path& movie)
{
    auto reader = VideoFrameReader::open(movie);
    if (!reader)
        return -1;
    std::int64_t count = 0;
    while (auto frame = reader->readNext()) {
        if (!*frame)
            return count;
        ++count;
    }
    return -1;
}

// A discarded movie is gone when discard() returns, even with pictures still being encoded, and the
// same path takes a new movie at once while the old encoder closes; a finished movie stays.
TEST(H264MovieWriter, ADiscardedMovieIsGoneAtOnceAndOnlyAFinishedOneStays)
{
    struct Case {
        const char* name;
        int framesBefore;
        bool finishedFirst;
    };
    const Case cases[] = {
        {"before any picture", 0, false},
        {"with pictures in the encoder", 40, false},
        {"after it was finished", 10, true},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    VideoPictureConverter converter(movieWidth, movieHeight, PictureFit::stretch);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = fs::path(folder.path().toStdString()) / "movie.mov";
        fs::remove(path);
        auto writer = H264MovieWriter::create(path, settings());
        ASSERT_TRUE(writer) << writer.error();
        for (int i = 0; i < c.framesBefore; ++i) {
            const auto frame = noiseFrame(converter, std::uint32_t(i));
            ASSERT_TRUE(writer->append(frame));
        }
        if (c.finishedFirst) {
            ASSERT_TRUE(writer->finish());
        }
        writer->discard();
        EXPECT_EQ(fs::exists(path), c.finishedFirst);
        if (c.finishedFirst) {
            EXPECT_EQ(framesIn(path), c.framesBefore);
            continue;
        }
        const auto late = noiseFrame(converter, 99);
        EXPECT_FALSE(writer->append(late));
        EXPECT_FALSE(writer->finish());
        EXPECT_FALSE(fs::exists(path));

        auto next = H264MovieWriter::create(path, settings());
        ASSERT_TRUE(next) << next.error();
        for (int i = 0; i < 5; ++i) {
            const auto frame = noiseFrame(converter, std::uint32_t(100 + i));
            ASSERT_TRUE(next->append(frame));
        }
        ASSERT_TRUE(next->finish());
        EXPECT_EQ(framesIn(path), 5);
    }
    H264MovieWriter::waitForDiscardedEncoders();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path().toStdString()), fs::directory_iterator()), 1);
}

// The encoder reads each picture where it is: the movie shows every picture's own colours in order, and
// once the movie is finished nothing holds a picture any more (each is 150 KB here, 3 MB at 1080p).
// Pictures that aren't the movie's are refused without ending it.
TEST(H264MovieWriter, EncodesEachPictureInPlaceAndLetsItGo)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const fs::path path = fs::path(folder.path().toStdString()) / "movie.mov";
    auto writer = H264MovieWriter::create(path, settings());
    ASSERT_TRUE(writer) << writer.error();
    VideoPictureConverter converter(movieWidth, movieHeight, PictureFit::stretch);
    VideoPictureConverter otherSize(movieWidth / 2, movieHeight, PictureFit::stretch);
    const std::uint32_t colours[] = {0xff0000, 0x00ff00, 0x0000ff, 0xffff00, 0x00ffff, 0xff00ff, 0x808080, 0xffffff};

    struct Refused {
        const char* name;
        std::shared_ptr<const MediaTrackWriterPayload> picture;
    };
    const Refused refused[] = {
        {"nothing", nullptr},
        {"a BGRA picture", std::make_shared<const MediaTrackWriterPayload>(MediaTrackWriterVideoFrame{
                               movieWidth, movieHeight, movieWidth * 4,
                               std::vector<std::uint8_t>(std::size_t(movieWidth) * movieHeight * 4)})},
        {"a picture of another size", solidFrame(otherSize, 0xff0000)},
    };
    std::vector<std::weak_ptr<const MediaTrackWriterPayload>> sent;
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        // A picture given up by the caller at once, as the export does.
        auto picture = solidFrame(converter, colours[i]);
        sent.push_back(picture);
        ASSERT_TRUE(writer->append(std::move(picture)));
        if (i == 3) {
            for (const Refused& r : refused) {
                SCOPED_TRACE(r.name);
                const auto outcome = writer->append(r.picture);
                ASSERT_FALSE(outcome);
                EXPECT_EQ(outcome.error(), "A picture doesn't fit the movie");
            }
        }
    }
    ASSERT_TRUE(writer->finish());
    for (std::size_t i = 0; i < sent.size(); ++i)
        EXPECT_TRUE(sent[i].expired()) << "picture " << i << " is still held";

    auto reader = VideoFrameReader::open(path);
    ASSERT_TRUE(reader);
    for (std::size_t i = 0; i < std::size(colours); ++i) {
        SCOPED_TRACE(i);
        auto frame = reader->readNext();
        ASSERT_TRUE(frame && *frame);
        const QRgb shown = (*frame)->image.pixel(movieWidth / 2, movieHeight / 2);
        const QRgb wanted = colours[i];
        EXPECT_NEAR(qRed(shown), qRed(wanted), 12);
        EXPECT_NEAR(qGreen(shown), qGreen(wanted), 12);
        EXPECT_NEAR(qBlue(shown), qBlue(wanted), 12);
    }
    auto end = reader->readNext();
    ASSERT_TRUE(end);
    EXPECT_FALSE(*end);
}

} // namespace
} // namespace pal
