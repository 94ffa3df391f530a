#include "platform/media/MediaProbe.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/VideoFrameReader.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <fstream>
#include <optional>

namespace pal {
namespace {

using test::MediaFixtures;

MediaOpenOptions allowing(std::vector<std::string> demuxers)
{
    MediaOpenOptions options;
    options.allowedDemuxers = std::move(demuxers);
    return options;
}

TEST(MediaProbe, ReportsDurationFrameRatesAndSizeOfAVideo)
{
    MediaFixtures fixtures;
    const auto path = fixtures.patternVideo("ten-seconds.mp4", 60, 10.0, {320, 180});
    ASSERT_FALSE(path.empty());

    const auto info = probeMedia(path);
    ASSERT_TRUE(info.has_value()) << mediaErrorDescription(info.error());
    ASSERT_TRUE(info->duration.has_value());
    EXPECT_NEAR(info->duration->seconds(), 10.0, 0.001);
    ASSERT_EQ(info->videoTracks.size(), 1u);
    const VideoTrackInfo& video = info->videoTracks.front();
    EXPECT_DOUBLE_EQ(video.nominalFrameRate, 60.0);
    EXPECT_NEAR(video.averageFrameRate, 60.0, 1e-9);
    EXPECT_EQ(video.width, 320);
    EXPECT_EQ(video.height, 180);
    EXPECT_EQ(video.rotationDegrees, 0);
    ASSERT_TRUE(video.firstSampleTime.has_value());
    EXPECT_EQ(*video.firstSampleTime, (MediaTime{0, 1}));
    EXPECT_TRUE(info->audioTracks.empty());
    EXPECT_FALSE(info->hasTrack(MediaType::audio));
}

TEST(MediaProbe, ReportsAudioTracksOfAudioOnlyAndMixedFiles)
{
    MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("tone.m4a", 1.0, 44100, 440, 0.5, 0.25);
    const auto mixed = fixtures.videoWithAudio("mixed.mov", 1.0);
    ASSERT_FALSE(tone.empty());
    ASSERT_FALSE(mixed.empty());

    const auto toneInfo = probeMedia(tone);
    ASSERT_TRUE(toneInfo.has_value()) << mediaErrorDescription(toneInfo.error());
    EXPECT_TRUE(toneInfo->videoTracks.empty());
    ASSERT_EQ(toneInfo->audioTracks.size(), 1u);
    EXPECT_EQ(toneInfo->audioTracks.front().sampleRate, 44100);
    EXPECT_EQ(toneInfo->audioTracks.front().channelCount, 2);
    EXPECT_NEAR(toneInfo->duration->seconds(), 1.0, 0.05);

    const auto mixedInfo = probeMedia(mixed);
    ASSERT_TRUE(mixedInfo.has_value()) << mediaErrorDescription(mixedInfo.error());
    EXPECT_TRUE(mixedInfo->hasTrack(MediaType::video));
    ASSERT_EQ(mixedInfo->audioTracks.size(), 1u);
    EXPECT_EQ(mixedInfo->audioTracks.front().sampleRate, 48000);
    EXPECT_EQ(mixedInfo->audioTracks.front().channelCount, 1);
}

TEST(MediaProbe, ReadsTheClockwiseDisplayRotation)
{
    MediaFixtures fixtures;
    for (const int degrees : {0, 90, 180, 270}) {
        const auto path = fixtures.rotatedVideo("turned-" + std::to_string(degrees) + ".mov", degrees);
        ASSERT_FALSE(path.empty());
        const auto info = probeMedia(path);
        ASSERT_TRUE(info.has_value()) << mediaErrorDescription(info.error());
        ASSERT_EQ(info->videoTracks.size(), 1u);
        EXPECT_EQ(info->videoTracks.front().rotationDegrees, degrees);
        // The stored size stays as stored.
        EXPECT_EQ(info->videoTracks.front().width, 64);
        EXPECT_EQ(info->videoTracks.front().height, 48);
    }
}

TEST(MediaProbe, FragmentedAndEmptyMoviesGetTheirRealDuration)
{
    MediaFixtures fixtures;
    const auto fragmented = fixtures.fragmentedVideo("fragmented.mp4", 5.0);
    const auto empty = fixtures.emptyVideoTrack("empty.mp4");
    ASSERT_FALSE(fragmented.empty());
    ASSERT_FALSE(empty.empty());

    const auto fragmentedInfo = probeMedia(fragmented);
    ASSERT_TRUE(fragmentedInfo.has_value()) << mediaErrorDescription(fragmentedInfo.error());
    ASSERT_TRUE(fragmentedInfo->duration.has_value());
    EXPECT_NEAR(fragmentedInfo->duration->seconds(), 5.0, 0.001);
    EXPECT_DOUBLE_EQ(fragmentedInfo->videoTracks.at(0).nominalFrameRate, 30.0);

    // Sound whose priming lies before time 0, behind the edit list, lasts as long as what is heard.
    const auto primed = fixtures.make("primed.m4a", {"-f", "lavfi", "-i", "sine=sample_rate=48000:d=2", "-c:a", "aac",
                                                     "-movflags", "frag_keyframe+delay_moov+default_base_moof"});
    const auto primedInfo = probeMedia(primed);
    ASSERT_TRUE(primedInfo.has_value()) << mediaErrorDescription(primedInfo.error());
    EXPECT_NEAR(primedInfo->duration->seconds(), 2.0, 1e-3);

    // A header that claims far more than the tracks hold lasts as long as the tracks; one that
    // claims a little more keeps its word.
    const auto twoSeconds = fixtures.patternVideo("two.mp4", 30, 2.0);
    for (const auto& [stated, expected] : {std::pair{3600.0, 2.0}, std::pair{2.5, 2.5}}) {
        const auto claiming = fixtures.withStatedLength(twoSeconds, "claims " + std::to_string(stated) + ".mp4", stated);
        ASSERT_FALSE(claiming.empty());
        const auto claimingInfo = probeMedia(claiming);
        ASSERT_TRUE(claimingInfo.has_value()) << mediaErrorDescription(claimingInfo.error());
        EXPECT_NEAR(claimingInfo->duration->seconds(), expected, 1e-3) << "stated " << stated;
    }

    const auto emptyInfo = probeMedia(empty);
    ASSERT_TRUE(emptyInfo.has_value()) << mediaErrorDescription(emptyInfo.error());
    EXPECT_TRUE(emptyInfo->hasTrack(MediaType::video));
    EXPECT_FALSE(emptyInfo->duration && emptyInfo->duration->value > 0);
}

// Where the frame-numbered pictures of a movie stop coming out right, read picture by picture: the
// end of the last of the pictures 0, 1, 2, … that decode, show their own number and come 1/fps
// apart. Without an edit list, reordered pictures start a little after 0.
double decodedPicturesEnd(const std::filesystem::path& path, int fps)
{
    auto reader = VideoFrameReader::open(path);
    if (!reader)
        return 0;
    int shown = 0;
    double end = 0;
    for (;;) {
        const auto frame = reader->readNext();
        if (!frame || !*frame || test::shownFrameNumber((*frame)->image) != shown
            || (shown > 0 && std::abs((*frame)->time.seconds() - end) > 1e-6))
            break;
        end = (*frame)->time.seconds() + 1.0 / fps;
        ++shown;
    }
    return end;
}

TEST(MediaProbe, ReadingEveryPacketFindsWhereACutShortMoviesPicturesEnd)
{
    MediaFixtures fixtures;
    constexpr int fps = 30;
    // 10 s as a recorder writes it, in 2-s fragments, and as a movie with its index up front, which
    // keeps stating 10 s however much of it is gone; both with reordered pictures.
    const auto fragmented = fixtures.frameNumberVideo("fragmented.mov", fps, 10, 60, {240, 32},
                                                      {"-movflags", "frag_keyframe+empty_moov"});
    const auto faststart = fixtures.frameNumberVideo("faststart.mov", fps, 10, 60, {240, 32}, {"-movflags", "+faststart"});
    ASSERT_FALSE(fragmented.empty());
    ASSERT_FALSE(faststart.empty());

    struct Case {
        const char* name;
        std::filesystem::path file;
        bool cutShort;
        // Seconds of pictures, when the file tells its end without damage.
        std::optional<double> seconds;
    };
    const Case cases[] = {
        {"fragmented, whole", fragmented, false, 10.0},
        {"fragmented, torn in its third fragment", fixtures.cutShort(fragmented, "torn.mov", 0.5), true, std::nullopt},
        {"fragmented, ending after its second fragment", fixtures.beforeFragment(fragmented, "two.mov", 3), false, 4.0},
        {"index up front, whole", faststart, false, 10.0},
        {"index up front, cut to 60 %", fixtures.cutShort(faststart, "cut.mov", 0.6), true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.file.empty());
        const auto extent = readableVideoExtent(c.file);
        ASSERT_TRUE(extent.has_value()) << mediaErrorDescription(extent.error());
        EXPECT_EQ(extent->cutShort, c.cutShort);
        const double decoded = decodedPicturesEnd(c.file, fps);
        const auto first = probeMedia(c.file)->videoTracks.at(0).firstSampleTime;
        ASSERT_TRUE(first.has_value());
        if (c.seconds) {
            EXPECT_NEAR(decoded - first->seconds(), *c.seconds, 1e-6);
            EXPECT_NEAR(extent->end.seconds(), decoded, 1e-6);
            continue;
        }
        // Never past the last picture that decodes; short of it by at most the pictures a later
        // one could still stand for (two reordered and one that was torn).
        EXPECT_GT(decoded - first->seconds(), 1.0);
        EXPECT_LT(decoded - first->seconds(), 9.0);
        EXPECT_LE(extent->end.seconds(), decoded + 1e-6);
        EXPECT_GE(extent->end.seconds(), decoded - 3.0 / fps);
    }

    // The header of the cut movie still states the whole length: only the packets tell.
    const auto stated = probeMedia(fixtures.cutShort(faststart, "cut-again.mov", 0.6));
    ASSERT_TRUE(stated.has_value());
    EXPECT_NEAR(stated->duration->seconds(), 10.0, 1e-3);

    // What isn't a movie is refused as the probe refuses it.
    EXPECT_FALSE(readableVideoExtent(fixtures.textFile("note.mov", "no movie in here")).has_value());
    EXPECT_EQ(readableVideoExtent(fixtures.sineTone("tone.m4a", 1, 48000, 440, 0.5, 0.5)).error(),
              MediaError::noVideoTrack);
}

TEST(MediaProbe, RefusesWhatIsNotAReadableMovieWithAClearError)
{
    MediaFixtures fixtures;
    const auto text = fixtures.textFile("notes.mov", "Shopping list: eggs, milk.\n");
    const auto wave = fixtures.waveFile("voice.wav", 0.5);
    ASSERT_FALSE(wave.empty());
    std::filesystem::create_directory(fixtures.folder() / "folder.mov");

    struct Case {
        std::filesystem::path path;
        MediaOpenOptions options;
        MediaError expected;
    };
    const Case cases[] = {
        {text, {}, MediaError::notMedia},
        {fixtures.folder() / "absent.mov", {}, MediaError::fileMissing},
        {fixtures.folder() / "folder.mov", {}, MediaError::notMedia},
        {"relative/clip.mov", {}, MediaError::invalidRequest},
        // A real media file, but not of the formats this caller allows.
        {wave, {}, MediaError::notMedia},
        // A comma would widen the list of demuxers.
        {wave, allowing({"mov,wav"}), MediaError::invalidRequest},
        {wave, allowing({}), MediaError::invalidRequest},
    };
    for (const Case& c : cases) {
        const auto info = probeMedia(c.path, c.options);
        ASSERT_FALSE(info.has_value()) << c.path;
        EXPECT_EQ(info.error(), c.expected) << c.path << ": " << mediaErrorDescription(info.error());
    }
    EXPECT_EQ(mediaErrorDescription(MediaError::notMedia), "The file isn't a movie or audio file Pallastrome can read.");

    // The same wave file opens once the caller allows its format.
    const auto allowed = probeMedia(wave, allowing({"wav"}));
    ASSERT_TRUE(allowed.has_value());
    EXPECT_EQ(allowed->audioTracks.size(), 1u);
}

// Watches one file for being opened or read.
class OpenWatch {
public:
    explicit OpenWatch(const std::filesystem::path& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          m_watch(inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS))
    {
    }
    ~OpenWatch() { ::close(m_fd); }
    bool isValid() const { return m_fd >= 0 && m_watch >= 0; }
    bool sawAccess()
    {
        std::array<char, 4096> buffer{};
        return ::read(m_fd, buffer.data(), buffer.size()) > 0;
    }

private:
    int m_fd;
    int m_watch;
};

TEST(MediaProbe, APlaylistNamedLikeAMovieIsRefusedWithoutTouchingWhatItNames)
{
    MediaFixtures fixtures;
    const auto target = fixtures.patternVideo("target.mp4", 10, 1.0);
    ASSERT_FALSE(target.empty());
    const std::string hls = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + target.string()
                            + "\n#EXT-X-ENDLIST\n";
    const std::string concat = "ffconcat version 1.0\nfile '" + target.string() + "'\n";

    for (const auto& [name, content] : {std::pair{"x.mp4", hls}, std::pair{"y.mov", concat}}) {
        const auto playlist = fixtures.textFile(name, content);
        OpenWatch watch(target);
        ASSERT_TRUE(watch.isValid());

        const auto info = probeMedia(playlist);
        ASSERT_FALSE(info.has_value()) << name;
        EXPECT_EQ(info.error(), MediaError::notMedia) << name;
        EXPECT_FALSE(watch.sawAccess()) << name << " led to the file it names being opened";

        // The watch does see an open of the target.
        std::ifstream(target).get();
        EXPECT_TRUE(watch.sawAccess());
    }
}

TEST(MediaProbe, AStoppedTokenCancelsTheProbe)
{
    MediaFixtures fixtures;
    const auto path = fixtures.patternVideo("clip.mp4", 30, 1.0);
    ASSERT_FALSE(path.empty());
    std::stop_source stop;
    stop.request_stop();
    MediaOpenOptions options;
    options.stopToken = stop.get_token();
    const auto info = probeMedia(path, options);
    ASSERT_FALSE(info.has_value());
    EXPECT_EQ(info.error(), MediaError::cancelled);
}

} // namespace
} // namespace pal
