// Files the media layer must refuse, or report as damaged, rather than read: codecs the program
// doesn't decode, pictures beyond the size bound, broken sample data and sample tables. And a stop
// that comes while the library is in the middle of reading a file.
#include "platform/media/AudioSampleReader.h"
#include "platform/media/MediaProbe.h"
#include "platform/media/VideoFrameReader.h"
#include "platform/media/detail/MovieSampleTables.h"
#include "platform/media/detail/WaveInfoCheck.h"

#include "platform/media/CraftedMovies.h"
#include "platform/media/MediaFixtures.h"
#include "support/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Peak resident memory of this process so far.
long peakResidentKiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Whether the probe and the reader both refuse the file as damaged, with the memory of the process
// grown by less than 100 MiB; in a child of its own, so the peak memory it sees is this reading's.
bool refusedAsDamagedInUnder100MiB(const std::filesystem::path& path)
{
    return test::passesInChildProcess([] { return true; }, [&] {
        const long before = peakResidentKiB();
        const auto info = probeMedia(path);
        const auto reader = VideoFrameReader::open(path);
        const long grownMiB = (peakResidentKiB() - before) / 1024;
        const bool refused = !info && info.error() == MediaError::damaged && !reader && reader.error() == MediaError::damaged;
        if (!refused || grownMiB >= 100)
            std::fprintf(stderr, "refused as damaged: %d; memory grew by %ld MiB\n", int(refused), grownMiB);
        return refused && grownMiB < 100;
    });
}

TEST(MediaRefusal, SampleCountsAFileCantHoldAreRefusedBeforeTheLibrarySizesItsIndexByThem)
{
    // Two movies of under 3 KB found by fuzzing: one fragment's run, and one table of sample sizes,
    // each claiming 67 million samples. Left to the demuxer, each took 2 GB and a minute to refuse.
    const char* fixtures = std::getenv("PAL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    const std::filesystem::path folder = std::filesystem::path(fixtures) / "fuzz" / "media_probe";
    for (const char* name : {"fragment-run-claiming-67-million-samples.mov", "sample-sizes-claiming-67-million-samples.mov"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path path = folder / name;
        ASSERT_LT(std::filesystem::file_size(path), 3000u);
        EXPECT_TRUE(refusedAsDamagedInUnder100MiB(path));
    }
    // A movie of 2.7 KB with a second movie box inside a track's media, also found by fuzzing: the
    // demuxer spent 6 s on it before the first picture.
    const std::filesystem::path nested = std::filesystem::path(fixtures) / "fuzz" / "video_seek" / "movie-inside-a-track.mov";
    EXPECT_TRUE(refusedAsDamagedInUnder100MiB(nested));

    // The tables of what recordings are made of pass: whole, fragmented, and fragmented but cut off
    // anywhere, as a crash leaves it (what such a file still holds is the demuxer's to find).
    MediaFixtures made;
    const auto fragmented = made.fragmentedVideo("fragmented.mov", 3.0);
    const auto whole = made.videoWithAudio("whole.mp4", 1.0);
    std::vector<std::filesystem::path> passing{whole, fragmented, made.fragmentedSound("sound.m4a", 2.0)};
    for (int percent = 5; percent < 100; percent += 3)
        passing.push_back(made.cutShort(fragmented, "cut-" + std::to_string(percent) + ".mov", percent / 100.0));
    for (const auto& path : passing) {
        SCOPED_TRACE(path.filename().string());
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(media_detail::checkMovieSampleTables(fd, std::filesystem::file_size(path)));
        ::close(fd);
    }
    EXPECT_TRUE(probeMedia(whole));
    EXPECT_TRUE(probeMedia(fragmented));
}

// Fragments after a track the demuxer can't number: a movie of 1.8 KB found by fuzzing whose first
// track has no header, and a recording whose one track is numbered 2^31 + 1, which the demuxer reads as
// negative. It then gives up indexing the fragments but reads on, counting through a billion places
// for each fragment's run: 0.6 s for each opening of the small one, which a seeking reader opens again
// after every failed read (12 s in all). Both are refused as damaged; the highest usable number reads.
TEST(MediaRefusal, FragmentsAfterATrackWithoutAUsableNumberAreRefused)
{
    const char* fixtures = std::getenv("PAL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    MediaFixtures made;
    const auto recording = made.fragmentedVideo("recording.mov", 3.0);
    const std::filesystem::path refused[] = {
        std::filesystem::path(fixtures) / "fuzz" / "video_seek" / "fragment-after-a-track-without-a-header.mov",
        made.withTrackNumber(recording, "numbered-2^31+1.mov", 0x80000001),
    };
    for (const auto& path : refused) {
        SCOPED_TRACE(path.filename().string());
        ASSERT_FALSE(path.empty());
        EXPECT_TRUE(refusedAsDamagedInUnder100MiB(path));
    }
    const auto highest = made.withTrackNumber(recording, "numbered-2^31-1.mov", 0x7FFFFFFF);
    ASSERT_FALSE(highest.empty());
    EXPECT_TRUE(probeMedia(highest));
    EXPECT_EQ(firstVideoReadError(highest), std::nullopt);
}

// A movie of under 2 KB claiming 20 million samples is refused wherever it puts the claim, as long as
// the demuxer would read it there. Behind an unknown first box it used to take 830 MB and 51 s.
TEST(MediaRefusal, AClaimOfMillionsOfSamplesIsRefusedWhereverTheDemuxerWouldReadIt)
{
    MediaFixtures fixtures;
    using test::ClaimPlacement;
    const std::pair<const char*, ClaimPlacement> placements[] = {
        {"plain", ClaimPlacement::plain},
        {"behind an unknown box", ClaimPlacement::behindUnknownBox},
        {"behind an ID3v2 tag", ClaimPlacement::behindId3Tag},
        {"inside the sample description", ClaimPlacement::insideSampleDescription},
        {"in a free box read as the movie", ClaimPlacement::movieInFreeBox},
    };
    for (const auto& [name, placement] : placements) {
        SCOPED_TRACE(name);
        const auto claiming = fixtures.textFile("claiming.mp4", test::movieClaimingSamples(20'000'000, placement));
        ASSERT_LT(std::filesystem::file_size(claiming), 2048u);
        EXPECT_TRUE(refusedAsDamagedInUnder100MiB(claiming));

        // The same movie claiming what it holds passes the check: the placement alone refuses nothing.
        const auto honest = fixtures.textFile("honest.mp4", test::movieClaimingSamples(1, placement));
        const int fd = ::open(honest.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(media_detail::checkMovieSampleTables(fd, std::filesystem::file_size(honest)));
        ::close(fd);
    }
}

// WAVE files of under 200 bytes found by fuzzing: one whose INFO list has an entry claiming 235 MB
// (the demuxer zeroed a buffer of that size before reading it: 2.4 s), one stating 1.5 GHz (which
// the resampler took at its word: 13 s). Refused as damaged, in under 100 MiB; WAVE files as writers
// make them, INFO list included, and cut short, still read.
TEST(MediaRefusal, WaveFilesStatingWhatNoFileHoldsAreRefused)
{
    const char* fixtures = std::getenv("PAL_TEST_FIXTURES");
    ASSERT_NE(fixtures, nullptr);
    MediaOpenOptions waves;
    waves.allowedDemuxers = {"wav"};
    for (const char* name : {"wav-info-entry-claiming-235-mb.wav", "wav-stating-1.5-ghz.wav"}) {
        SCOPED_TRACE(name);
        const std::filesystem::path claiming = std::filesystem::path(fixtures) / "fuzz" / "audio_file" / name;
        ASSERT_LT(std::filesystem::file_size(claiming), 200u);
        EXPECT_TRUE(test::passesInChildProcess([] { return true; }, [&] {
            const long before = peakResidentKiB();
            const auto info = probeMedia(claiming, waves);
            const auto reader = AudioSampleReader::open(claiming, AudioReadOptions{.open = waves});
            const long grownMiB = (peakResidentKiB() - before) / 1024;
            const bool refused =
                !info && info.error() == MediaError::damaged && !reader && reader.error() == MediaError::damaged;
            if (!refused || grownMiB >= 100)
                std::fprintf(stderr, "refused as damaged: %d; memory grew by %ld MiB\n", int(refused), grownMiB);
            return refused && grownMiB < 100;
        }));
    }

    MediaFixtures made;
    const auto whole = made.waveFile("whole.wav", 0.5);
    for (const auto& path : {whole, made.cutShort(whole, "cut.wav", 0.5)}) {
        SCOPED_TRACE(path.filename().string());
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(media_detail::checkWaveInfoEntries(fd, std::filesystem::file_size(path)));
        ::close(fd);
        EXPECT_TRUE(probeMedia(path, waves));
        auto reader = AudioSampleReader::open(path, AudioReadOptions{.open = waves});
        ASSERT_TRUE(reader);
        const auto first = reader->readNext();
        EXPECT_TRUE(first && *first);
    }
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
    // The sample tables are checked first, which reads each box header once (at most the whole
    // file); reading is under way in the library once it has gone well into the junk after that.
    const std::int64_t readBeforeStop = std::int64_t(std::filesystem::file_size(path)) + 256 * 1024;
    for (const auto& [name, open] : readers) {
        SCOPED_TRACE(name);
        std::stop_source stop;
        const std::int64_t before = test::bytesReadByThisProcess();
        std::optional<MediaError> result;
        std::jthread worker([&] { result = open(stop.get_token()); });
        // Looked at now and then: each look is a read of this process's own count too.
        while (test::bytesReadByThisProcess() - before < readBeforeStop)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        stop.request_stop();
        worker.join();
        EXPECT_EQ(result, MediaError::cancelled);
        EXPECT_LT(test::bytesReadByThisProcess() - before, readBeforeStop + junkBytes / 2);
    }
}

} // namespace
} // namespace pal
