// Files the media layer must refuse, or report as damaged, rather than read: codecs the program
// doesn't decode, pictures beyond the size bound, broken sample data and sample tables. And a stop
// that comes while the library is in the middle of reading a file.
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"

#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace pal {
namespace {

using test::MediaFixtures;

// The first error a forward read of the whole file meets, or nothing when it reads to the end.
template <class Reader>
std::optional<MediaError> firstReadError(const std::filesystem::path& path)
{
    auto reader = Reader::open(path);
    if (!reader)
        return reader.error();
    for (;;) {
        const auto next = reader->readNext();
        if (!next)
            return next.error();
        if (!*next)
            return std::nullopt;
    }
}

const auto firstVideoReadError = firstReadError<VideoFrameReader>;
const auto firstAudioReadError = firstReadError<AudioSampleReader>;

TEST(MediaRefusal, CodecsAndPictureSizesThatTheProgramDoesNotRead)
{
    MediaFixtures fixtures;
    const auto wide = fixtures.videoOfSize("wide.mp4", {8208, 16});
    // A container that claims a small picture over pictures beyond the bound: the decoder's own
    // check refuses them before their memory is taken, and the file contradicts itself.
    const auto understated = fixtures.withStatedPictureSize(fixtures.videoOfSize("huge.mp4", {9008, 4096}),
                                                            "understated.mp4", {64, 48});
    struct Case {
        const char* name;
        std::filesystem::path path;
        std::optional<MediaError> probe;
        MediaError read;
    };
    const Case cases[] = {
        {"PNG pictures in a movie", fixtures.stillImageMovie("pictures.mov"), MediaError::unsupportedCodec,
         MediaError::unsupportedCodec},
        {"a side above 8192", wide, MediaError::pictureTooLarge, MediaError::pictureTooLarge},
        {"more pixels than stated", understated, std::nullopt, MediaError::damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.path.empty());
        const auto info = probeMedia(c.path);
        if (c.probe) {
            ASSERT_FALSE(info);
            EXPECT_EQ(info.error(), *c.probe) << mediaErrorDescription(info.error());
        } else {
            ASSERT_TRUE(info) << mediaErrorDescription(info.error());
        }
        EXPECT_EQ(firstVideoReadError(c.path), c.read);
    }
    EXPECT_EQ(mediaErrorDescription(MediaError::pictureTooLarge),
              "The video's pictures are too large for Pallastrome to read.");

    // Next to a track the program can't read, the one it can still counts.
    const auto mixed = fixtures.make("mixed.mov", {"-f", "lavfi", "-i", "color=s=64x48:d=0.5", "-f", "lavfi", "-i",
                                                   "sine=d=0.5", "-c:v", "png", "-c:a", "aac"});
    const auto info = probeMedia(mixed);
    ASSERT_TRUE(info) << mediaErrorDescription(info.error());
    EXPECT_TRUE(info->videoTracks.empty());
    EXPECT_EQ(info->audioTracks.size(), 1u);
    EXPECT_EQ(firstVideoReadError(mixed), MediaError::unsupportedCodec);
    EXPECT_EQ(firstAudioReadError(mixed), std::nullopt);
}

TEST(MediaRefusal, DamageIsReportedAsDamage)
{
    MediaFixtures fixtures;
    const auto video = fixtures.patternVideo("video.mp4", 30, 1.0);
    const auto sound = fixtures.sineTone("sound.m4a", 1.0, 48000, 440, 0.5, 0.5);
    // Sample data gone (a track that decodes to nothing) must not read as an empty, clean track;
    // a sample table with an impossible count is damage, not a lack of memory.
    const auto silentVideo = fixtures.withZeroedSamples(video, "zeroed.mp4");
    const auto silentSound = fixtures.withZeroedSamples(sound, "zeroed.m4a");
    const auto badTable = fixtures.withDamagedSampleTable(video, "table.mp4");
    ASSERT_FALSE(silentVideo.empty() || silentSound.empty() || badTable.empty());

    EXPECT_EQ(firstVideoReadError(silentVideo), MediaError::damaged);
    EXPECT_EQ(VideoFrameReader::open(silentVideo)->frameAt({1, 2}).error(), MediaError::damaged);
    EXPECT_EQ(firstAudioReadError(silentSound), MediaError::damaged);
    EXPECT_EQ(probeMedia(badTable).error(), MediaError::damaged);
    EXPECT_EQ(firstVideoReadError(badTable), MediaError::damaged);

    // The untouched files read cleanly.
    EXPECT_EQ(firstVideoReadError(video), std::nullopt);
    EXPECT_EQ(firstAudioReadError(sound), std::nullopt);
}

// A file whose reading takes the library through a million tiny boxes: a stop that comes once
// reading is under way must end it from inside the library, long before the last of them is read.
TEST(MediaRefusal, AStopDuringReadingEndsItInsideTheLibrary)
{
    MediaFixtures fixtures;
    constexpr int junkBoxes = 1'000'000;
    const auto path = fixtures.withJunkBeforeSecondFragment(fixtures.fragmentedSound("base.m4a", 3.0), "slow.m4a",
                                                            junkBoxes);
    ASSERT_FALSE(path.empty());
    const std::int64_t junkBytes = std::int64_t(junkBoxes) * 8;

    using Open = std::function<std::optional<MediaError>(std::stop_token)>;
    const std::pair<const char*, Open> readers[] = {
        {"probe",
         [&](std::stop_token stop) -> std::optional<MediaError> {
             MediaOpenOptions options;
             options.stopToken = stop;
             const auto info = probeMedia(path, options);
             return info ? std::nullopt : std::optional(info.error());
         }},
        {"sound reader",
         [&](std::stop_token stop) -> std::optional<MediaError> {
             AudioReadOptions options;
             options.open.stopToken = stop;
             const auto reader = AudioSampleReader::open(path, options);
             return reader ? std::nullopt : std::optional(reader.error());
         }},
    };
    for (const auto& [name, open] : readers) {
        SCOPED_TRACE(name);
        std::stop_source stop;
        const std::int64_t before = test::bytesReadByThisProcess();
        std::optional<MediaError> result;
        std::jthread worker([&] { result = open(stop.get_token()); });
        // Reading is under way once the library has gone well into the junk.
        while (test::bytesReadByThisProcess() - before < 256 * 1024)
            std::this_thread::yield();
        stop.request_stop();
        worker.join();
        EXPECT_EQ(result, MediaError::cancelled);
        EXPECT_LT(test::bytesReadByThisProcess() - before, junkBytes / 2);
    }
}

} // namespace
} // namespace pal
