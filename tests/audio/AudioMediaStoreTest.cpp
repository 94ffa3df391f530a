#include "audio/AudioMediaStore.h"
#include "platform/media/MediaFixtures.h"
#include "support/FileSizeLimit.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace pal {
namespace {

namespace fs = std::filesystem;
using test::MediaFixtures;
using Kind = AudioMediaStore::StoreError::Kind;

std::uintmax_t sizeOf(const fs::path& file) { return fs::file_size(file); }

class AudioMediaStoreTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(package); }
    MediaFixtures fixtures;
    const fs::path package = fixtures.folder() / "Demo.pallastrome";
    const fs::path audioFolder = package / "media/audio";
};

TEST_F(AudioMediaStoreTest, ImportsBesideTakenNamesAndKeepsTheSource)
{
    const fs::path voice = fixtures.sineTone("voice.m4a", 1.5, 48000, 440, 0.5, 0.5);
    fs::create_directories(audioFolder);
    fs::copy_file(voice, audioFolder / "voice.m4a");
    fs::copy_file(voice, audioFolder / "voice-2.m4a");

    const auto imported = AudioMediaStore::importAudio(voice, package);
    ASSERT_TRUE(imported) << imported.error().description();
    EXPECT_EQ(imported->mediaPath, "media/audio/voice-3.m4a");
    EXPECT_EQ(imported->name, "voice");
    EXPECT_NEAR(imported->duration, 1.5, 0.05);
    EXPECT_EQ(sizeOf(audioFolder / "voice-3.m4a"), sizeOf(voice));
    EXPECT_TRUE(fs::exists(voice));
    EXPECT_EQ(AudioMediaStore::uniqueDestination(audioFolder, "voice.m4a"), audioFolder / "voice-4.m4a");
}

TEST_F(AudioMediaStoreTest, NamesWithoutExtensionAndMoviesWithSound)
{
    const fs::path tone = fixtures.sineTone("tone.m4a", 1.0, 44100, 330, 0.4, 0.4);
    const fs::path take = fixtures.folder() / "take";
    fs::copy_file(tone, take);
    fs::create_directories(audioFolder);
    fs::copy_file(tone, audioFolder / "take");
    const fs::path movie = fixtures.videoWithAudio("scene.final.mov", 1.0);
    const fs::path wave = fixtures.waveFile("room.wav", 0.5);
    const fs::path stereo = fixtures.sineTone("stereo 48k.wav", 1.0, 48000, 440, 0.3, 0.3);

    struct Case {
        fs::path source;
        const char* mediaPath;
        const char* name;
    };
    const Case cases[] = {
        {take, "media/audio/take-2", "take"},
        {movie, "media/audio/scene.final.mov", "scene.final"},
        {wave, "media/audio/room.wav", "room"},
        {stereo, "media/audio/stereo 48k.wav", "stereo 48k"},
    };
    for (const Case& c : cases) {
        const auto imported = AudioMediaStore::importAudio(c.source, package);
        ASSERT_TRUE(imported) << c.source << ": " << imported.error().description();
        EXPECT_EQ(imported->mediaPath, c.mediaPath);
        EXPECT_EQ(imported->name, c.name);
        EXPECT_GT(imported->duration, 0.4);
    }
}

TEST_F(AudioMediaStoreTest, FilesWithoutUsableSoundAreRefusedBeforeAnythingIsMade)
{
    struct Case {
        fs::path source;
        Kind expected;
    };
    const Case cases[] = {
        {fixtures.patternVideo("silent.mov", 30, 1.0), Kind::noAudioTrack},
        {fixtures.textFile("notes.m4a", "not sound at all"), Kind::noAudioTrack},
        {fixtures.folder() / "gone.m4a", Kind::noAudioTrack},
        // AAC in a WAV: the WAV's fixed-size blocks cut its frames apart, and nothing of it decodes
        // although the header states a length.
        {fixtures.make("packed.wav", {"-f", "lavfi", "-i", "aevalsrc='0.3*sin(2*PI*440*t)|0.3*sin(2*PI*440*t)':s=48000:d=1",
                                      "-c:a", "aac", "-b:a", "192k"}),
         Kind::noAudioTrack},
        {fixtures.make("empty.wav", {"-f", "lavfi", "-i", "anullsrc=r=48000:cl=mono", "-frames:a", "0", "-c:a", "pcm_s16le"}),
         Kind::unreadableDuration},
    };
    for (const Case& c : cases) {
        const auto imported = AudioMediaStore::importAudio(c.source, package);
        ASSERT_FALSE(imported) << c.source;
        EXPECT_EQ(imported.error().kind, c.expected) << c.source;
        EXPECT_FALSE(fs::exists(package / "media")) << c.source;
    }
    const auto description = [](Kind kind) { return AudioMediaStore::StoreError{kind, {}}.description(); };
    EXPECT_EQ(description(Kind::noAudioTrack), "The selected file does not contain a readable audio track.");
    EXPECT_EQ(description(Kind::unreadableDuration), "The selected audio duration could not be read.");
    EXPECT_EQ(description(Kind::copyFailed), "The audio file could not be copied into the project.");
}

TEST_F(AudioMediaStoreTest, AFileCutShortGetsTheLengthOfTheSoundThatDecodes)
{
    // 30 s files whose headers still say 30 s once cut.
    const fs::path mp3 = fixtures.make("long.mp3", {"-f", "lavfi", "-i", "sine=frequency=440:duration=30:sample_rate=44100",
                                                     "-c:a", "libmp3lame", "-b:a", "32k"});
    const fs::path wave = fixtures.make("long.wav", {"-f", "lavfi", "-i", "sine=frequency=440:duration=30:sample_rate=48000",
                                                      "-ac", "1", "-c:a", "pcm_s16le"});
    struct Case {
        fs::path source;
        double seconds;
        double tolerance;
    };
    const Case cases[] = {
        {mp3, 30.0, 0.1},
        {fixtures.cutShort(mp3, "cut.mp3", 4900.0 / 120390), 1.22, 0.1}, // 4900 bytes at 32 kb/s
        {fixtures.cutShort(wave, "cut.wav", 1500.0 / 2880078), 0.0148, 0.001}, // 1422 bytes of 16-bit samples at 48 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.filename().string());
        const auto imported = AudioMediaStore::importAudio(c.source, package);
        ASSERT_TRUE(imported) << imported.error().description();
        EXPECT_NEAR(imported->duration, c.seconds, c.tolerance);
    }
    // The whole header and not one sample: no length, and nothing kept.
    fs::remove_all(package / "media");
    const auto headerOnly = AudioMediaStore::importAudio(fixtures.cutShort(wave, "header.wav", 78.5 / 2880078), package);
    ASSERT_FALSE(headerOnly);
    EXPECT_EQ(headerOnly.error().kind, Kind::unreadableDuration);
    EXPECT_FALSE(fs::exists(package / "media"));
}

TEST_F(AudioMediaStoreTest, ImportsRunningAtOnceGetNamesOfTheirOwn)
{
    const fs::path voice = fixtures.sineTone("voice.m4a", 0.5, 48000, 440, 0.5, 0.5);
    std::vector<QCoro::Task<std::expected<AudioMediaStore::ImportedAudio, AudioMediaStore::StoreError>>> running;
    for (int i = 0; i < 6; ++i)
        running.push_back(AudioMediaStore::importAudioAsync(voice, package));
    std::set<std::string> paths;
    for (auto& import : running) {
        const auto imported = QCoro::waitFor(std::move(import));
        ASSERT_TRUE(imported) << imported.error().description();
        paths.insert(imported->mediaPath);
    }
    EXPECT_EQ(paths, (std::set<std::string>{"media/audio/voice.m4a", "media/audio/voice-2.m4a", "media/audio/voice-3.m4a",
                                            "media/audio/voice-4.m4a", "media/audio/voice-5.m4a", "media/audio/voice-6.m4a"}));
}

// A copy that the file system cuts short (here: a file size limit) is a copy failure and leaves no
// partial file in the package.
TEST_F(AudioMediaStoreTest, ACopyThatFailsIsReportedAndLeavesNoPartialFile)
{
    const fs::path voice = fixtures.sineTone("long.m4a", 8.0, 48000, 440, 0.5, 0.5);
    ASSERT_GT(sizeOf(voice), 64u * 1024u);
    EXPECT_TRUE(test::passesWithFileSizeLimit(32 * 1024, [&] {
        const auto imported = AudioMediaStore::importAudio(voice, package);
        return !imported && imported.error().kind == Kind::copyFailed && !imported.error().underlying.empty();
    }));
    EXPECT_TRUE(fs::is_empty(audioFolder));
    EXPECT_TRUE(fs::exists(voice));
}

} // namespace
} // namespace pal
