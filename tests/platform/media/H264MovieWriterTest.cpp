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
            ASSERT_TRUE(writer->append(std::get<MediaTrackWriterYuvFrame>(*frame)));
        }
        if (c.finishedFirst)
            ASSERT_TRUE(writer->finish());
        writer->discard();
        EXPECT_EQ(fs::exists(path), c.finishedFirst);
        if (c.finishedFirst) {
            EXPECT_EQ(framesIn(path), c.framesBefore);
            continue;
        }
        const auto late = noiseFrame(converter, 99);
        EXPECT_FALSE(writer->append(std::get<MediaTrackWriterYuvFrame>(*late)));
        EXPECT_FALSE(writer->finish());
        EXPECT_FALSE(fs::exists(path));

        auto next = H264MovieWriter::create(path, settings());
        ASSERT_TRUE(next) << next.error();
        for (int i = 0; i < 5; ++i) {
            const auto frame = noiseFrame(converter, std::uint32_t(100 + i));
            ASSERT_TRUE(next->append(std::get<MediaTrackWriterYuvFrame>(*frame)));
        }
        ASSERT_TRUE(next->finish());
        EXPECT_EQ(framesIn(path), 5);
    }
    H264MovieWriter::waitForDiscardedEncoders();
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path().toStdString()), fs::directory_iterator()), 1);
}

} // namespace
} // namespace pal
