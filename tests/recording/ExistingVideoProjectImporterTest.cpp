#include "recording/ExistingVideoProjectImporter.h"

#include "platform/media/MediaFixtures.h"
#include "project/ProjectStore.h"
#include "project/RecordingProject.h"
#include "support/FileSizeLimit.h"

#include <QCoroTask>

#include <gtest/gtest.h>

#include <fstream>

namespace pal {
namespace {

namespace fs = std::filesystem;
using ImportError = ExistingVideoProjectImporter::ImportError;

std::vector<fs::path> entries(const fs::path& folder)
{
    std::vector<fs::path> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        found.push_back(entry.path().filename());
    std::ranges::sort(found);
    return found;
}

std::string bytesOf(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ExistingVideoProjectImporter, AMovieWithSoundBecomesAProjectOverACopyOfIt)
{
    test::MediaFixtures fixtures;
    const auto movie = fixtures.videoWithAudio("Team demo.MP4", 1.0);
    const auto silent = fixtures.make("portrait.mov", {"-f", "lavfi", "-i", "testsrc2=s=36x64:r=30000/1001:d=1", "-c:v",
                                                       "libx264", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(movie.empty() || silent.empty());
    QTemporaryDir library;
    const fs::path folder = library.path().toStdString();

    const auto imported = QCoro::waitFor(ExistingVideoProjectImporter::importVideo(movie, folder));
    ASSERT_TRUE(imported.has_value()) << imported.error().description();
    EXPECT_EQ(imported->filename(), "Team demo.pallastrome");
    EXPECT_TRUE(fs::exists(movie)); // copied, never moved
    EXPECT_EQ(bytesOf(*imported / "screen.mp4"), bytesOf(movie));
    const auto project = ProjectStore::load(*imported).value();
    EXPECT_EQ(project.media.screen, "screen.mp4");
    EXPECT_EQ(project.media.embeddedScreenAudioEnabled, true);
    EXPECT_FALSE(project.media.systemAudio || project.media.microphone || project.captureSource || project.recoveryInfo);
    ASSERT_EQ(project.audioTracks.size(), 1u);
    const AudioTrack& sound = project.audioTracks.front();
    EXPECT_EQ(sound.name, "Video Audio");
    EXPECT_EQ(sound.kind, AudioTrackKind::device);
    EXPECT_EQ(sound.mediaPath, "screen.mp4");
    EXPECT_TRUE(sound.isDetached);
    EXPECT_EQ(project.source, (SourceMetadata{64, 48, 30}));
    EXPECT_NEAR(project.trimRange.end, 1.0, 0.05);
    EXPECT_FALSE(project.deviceFrame.enabled);

    // The content decides, not the name; a second import of one name gets " 2".
    const auto second = ExistingVideoProjectImporter::importVideoNow(silent, folder);
    ASSERT_TRUE(second.has_value());
    const auto portrait = ProjectStore::load(*second).value();
    EXPECT_TRUE(portrait.audioTracks.empty());
    EXPECT_EQ(portrait.media.embeddedScreenAudioEnabled, false);
    EXPECT_EQ(portrait.source, (SourceMetadata{36, 64, 30})); // 29.97 rounds to 30
    EXPECT_EQ(ExistingVideoProjectImporter::importVideoNow(movie, folder)->filename(), "Team demo 2.pallastrome");
}

TEST(ExistingVideoProjectImporter, WhatIsNotAMovieWithPicturesGetsAClearErrorAndNoPackage)
{
    test::MediaFixtures fixtures;
    const auto text = fixtures.textFile("holiday.mp4", "these are my notes, not a movie\n");
    const auto tone = fixtures.sineTone("voice.mp4", 1.0, 48000, 440, 0.5, 0.5);
    // A sound file of another container under a movie's name.
    const auto wave = fixtures.folder() / "clip.mp4";
    fs::copy_file(fixtures.waveFile("clip.wav", 1.0), wave);
    // A movie whose copy stopped halfway: its index, written last, is missing.
    const auto halfCopied = fixtures.cutShort(fixtures.patternVideo("whole.mp4", 30, 2.0), "half copied.mp4", 0.5);
    QTemporaryDir library;
    const fs::path folder = library.path().toStdString();
    struct Case {
        fs::path file;
        std::string description;
    };
    const Case cases[] = {
        {text, "Choose an MP4 video. Other video formats aren't supported for project creation yet."},
        {wave, "Choose an MP4 video. Other video formats aren't supported for project creation yet."},
        {tone, "The media file has no video track."},
        {halfCopied, "The media file is damaged and can't be read."},
        {fixtures.folder() / "gone.mp4", "The media file is missing."},
    };
    for (const Case& c : cases) {
        const auto imported = ExistingVideoProjectImporter::importVideoNow(c.file, folder);
        ASSERT_FALSE(imported.has_value()) << c.file;
        EXPECT_EQ(imported.error().description(), c.description);
    }
    EXPECT_TRUE(entries(folder).empty());
    EXPECT_TRUE(fs::exists(text));
}

TEST(ExistingVideoProjectImporter, AFailedCopyRemovesTheHalfMadePackage)
{
    test::MediaFixtures fixtures;
    const auto movie = fixtures.patternVideo("big.mp4", 30, 2.0, {320, 240});
    ASSERT_FALSE(movie.empty());
    QTemporaryDir library;
    const fs::path folder = library.path().toStdString();
    // Files may not grow past 1 KiB in the child: the copy into the package fails.
    const bool passed = test::passesWithFileSizeLimit(1024, [&] {
        const auto imported = ExistingVideoProjectImporter::importVideoNow(movie, folder);
        if (imported || imported.error().kind != ImportError::Kind::copyFailed) {
            std::fprintf(stderr, "expected a failed copy\n");
            return false;
        }
        return imported.error().description() == "The video couldn't be copied into the new project.";
    });
    EXPECT_TRUE(passed);
    EXPECT_TRUE(entries(folder).empty());
}

TEST(ExistingVideoProjectImporter, AProjectThatCantBeSavedRemovesTheHalfMadePackage)
{
    test::MediaFixtures fixtures;
    // A few small pictures without the encoder's long text header: far smaller than a project file.
    const auto movie = fixtures.make("tiny.mp4", {"-f", "lavfi", "-i", "color=s=16x16:r=25:d=0.2", "-c:v", "libx264",
                                                  "-pix_fmt", "yuv420p", "-bsf:v", "filter_units=remove_types=6"});
    ASSERT_FALSE(movie.empty());
    QTemporaryDir library;
    const fs::path folder = library.path().toStdString();
    // A first import shows the sizes: a limit between the movie's and the project file's lets the copy
    // through and stops the save.
    const auto first = ExistingVideoProjectImporter::importVideoNow(movie, folder);
    ASSERT_TRUE(first.has_value()) << first.error().description();
    const auto movieBytes = fs::file_size(*first / "screen.mp4");
    const auto projectBytes = fs::file_size(*first / "project.json");
    ASSERT_LT(movieBytes + 256, projectBytes);
    const bool passed = test::passesWithFileSizeLimit(rlim_t(movieBytes + 128), [&] {
        const auto imported = ExistingVideoProjectImporter::importVideoNow(movie, folder);
        if (imported || imported.error().kind != ImportError::Kind::projectCreationFailed) {
            std::fprintf(stderr, "expected a failed save\n");
            return false;
        }
        return imported.error().description().starts_with("The project couldn't be created. ");
    });
    EXPECT_TRUE(passed);
    EXPECT_EQ(entries(folder), std::vector<fs::path>{first->filename()});
}

TEST(ExistingVideoProjectImporter, ThePackageIsNamedAfterTheFileAndNeverHidden)
{
    struct Case {
        const char* file;
        const char* name;
    };
    const Case cases[] = {
        {"/videos/Launch.mp4", "Launch"},
        {"/videos/archive.tar.mp4", "archive.tar"},
        {"/videos/.clip.mp4", "clip"},
        {"/videos/.mp4", "Imported Video"},
        {"/videos/...mp4", "Imported Video"},
        {"/videos/raw", "raw"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExistingVideoProjectImporter::packageName(c.file), c.name) << c.file;
}

} // namespace
} // namespace pal
