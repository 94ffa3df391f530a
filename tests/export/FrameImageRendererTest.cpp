#include "export/FrameImageRenderer.h"

#include "export/FrameTestProjects.h"
#include "support/FileSizeLimit.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace pal {
namespace {

using test::centrePixel;
using test::colourCodedFrameIndex;
using test::gapTime;
using test::isFrameBackground;
using test::MediaFixtures;

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::filesystem::path> folderEntries(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        entries.push_back(entry.path().filename());
    std::ranges::sort(entries);
    return entries;
}

TEST(FrameImageRenderer, FramesHaveTheExportsSizeAndShowWhatTheExportShowsAtThatTime)
{
    MediaFixtures package;
    ASSERT_TRUE(test::writeScreenRecording(package));
    struct Case {
        ExportResolutionPreset preset;
        CanvasAspectRatio aspect;
        QSize expected;
    };
    for (const Case& c : {Case{ExportResolutionPreset::hd1080, CanvasAspectRatio::vertical, {608, 1080}},
                          Case{ExportResolutionPreset::hd1080, CanvasAspectRatio::widescreen, {1920, 1080}},
                          Case{ExportResolutionPreset::native, CanvasAspectRatio::automatic, {64, 48}}}) {
        SCOPED_TRACE(rawValue(c.preset));
        const RecordingProject project = test::gappedProject(c.aspect);
        const auto shown = FrameImageRenderer::renderImage(project, package.folder(), c.preset, 0.55);
        ASSERT_TRUE(shown.has_value()) << FrameImageRenderer::describe(shown.error());
        EXPECT_EQ(shown->size(), c.expected);
        EXPECT_EQ(colourCodedFrameIndex(*shown), 5);
        // The second piece shows the recording at its own source time.
        const auto later = FrameImageRenderer::renderImage(project, package.folder(), c.preset, 1.75);
        ASSERT_TRUE(later.has_value());
        EXPECT_EQ(colourCodedFrameIndex(*later), 17);
        if (c.preset != ExportResolutionPreset::native) {
            // In the gap the canvas is drawn without the screen.
            const auto gap = FrameImageRenderer::renderImage(project, package.folder(), c.preset, gapTime);
            ASSERT_TRUE(gap.has_value());
            EXPECT_EQ(gap->size(), c.expected);
            EXPECT_TRUE(isFrameBackground(centrePixel(*gap)));
        }
    }
}

TEST(FrameImageRenderer, AnAutoCanvasIsShapedLikeTheCroppedPictureWhichFillsItUpToThePadding)
{
    MediaFixtures package;
    ASSERT_TRUE(test::writeScreenRecording(package));
    RecordingProject project = test::gappedProject(CanvasAspectRatio::automatic);
    project.screenCrop = {0.25, 0, 0.5, 1}; // 32 x 48 of the 64 x 48 recording
    const auto shown = FrameImageRenderer::renderImage(project, package.folder(), ExportResolutionPreset::hd1080, 0.55);
    ASSERT_TRUE(shown.has_value()) << FrameImageRenderer::describe(shown.error());
    EXPECT_EQ(shown->size(), QSize(720, 1080));
    // The 640 x 1000 inside the padding of 40 takes the 2:3 picture at its full width: x 40...680,
    // y 60...1020, no bars beside it.
    for (const QPoint p : {QPoint(44, 540), QPoint(675, 540), QPoint(360, 64), QPoint(360, 1015)})
        EXPECT_FALSE(isFrameBackground(shown->pixel(p))) << p.x() << "," << p.y();
    for (const QPoint p : {QPoint(36, 540), QPoint(683, 540), QPoint(360, 56), QPoint(360, 1024)})
        EXPECT_TRUE(isFrameBackground(shown->pixel(p))) << p.x() << "," << p.y();
}

TEST(FrameImageRenderer, WritingReplacesTheFileInOneStepAndAFailedWriteLeavesItAsItWas)
{
    MediaFixtures package;
    ASSERT_TRUE(test::writeScreenRecording(package));
    const RecordingProject project = test::gappedProject(CanvasAspectRatio::vertical);
    const auto folder = package.folder() / "frames";
    std::filesystem::create_directory(folder);
    const auto destination = folder / "frame.png";

    ASSERT_TRUE(FrameImageRenderer::writePNG(project, package.folder(), ExportResolutionPreset::hd1080, destination, 0.3));
    const QImage first(QString::fromStdString(destination.string()));
    EXPECT_EQ(first.size(), QSize(608, 1080));
    EXPECT_EQ(colourCodedFrameIndex(first), 3);
    const std::string firstBytes = fileBytes(destination);
    ASSERT_GT(firstBytes.size(), 2000u);

    // Over an existing file, a second write replaces it whole.
    ASSERT_TRUE(FrameImageRenderer::writePNG(project, package.folder(), ExportResolutionPreset::hd1080, destination, 0.7));
    EXPECT_EQ(colourCodedFrameIndex(QImage(QString::fromStdString(destination.string()))), 7);
    const std::string secondBytes = fileBytes(destination);

    // The disk fills up part way through the next one: the file keeps its bytes and no half-written
    // file is left beside it.
    {
        const test::ScopedFileSizeLimit fullDisk(1000);
        const auto written =
            FrameImageRenderer::writePNG(project, package.folder(), ExportResolutionPreset::hd1080, destination, 0.9);
        ASSERT_FALSE(written.has_value());
        ASSERT_TRUE(std::holds_alternative<std::error_code>(written.error())) << FrameImageRenderer::describe(written.error());
        EXPECT_EQ(std::get<std::error_code>(written.error()), std::errc::file_too_large);
    }
    EXPECT_EQ(fileBytes(destination), secondBytes);
    EXPECT_EQ(folderEntries(folder), std::vector<std::filesystem::path>{"frame.png"});

    // A folder that isn't there: the file system's error, nothing made.
    const auto nowhere = FrameImageRenderer::writePNG(project, package.folder(), ExportResolutionPreset::hd1080,
                                                      folder / "missing" / "frame.png", 0.3);
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_TRUE(std::holds_alternative<std::error_code>(nowhere.error()));
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(FrameImageRenderer, AFrameWithoutItsScreenPictureFailsAndWritesNothing)
{
    MediaFixtures package;
    RecordingProject project = test::gappedProject();
    const auto destination = package.folder() / "frame.png";
    for (const auto& [screenName, expected] :
         {std::pair{std::string("screen.mov"), MediaError::fileMissing},
          std::pair{std::string("notes.mov"), MediaError::notMedia}}) {
        SCOPED_TRACE(screenName);
        project.media.screen = screenName;
        package.textFile("notes.mov", "not a movie");
        const auto image = FrameImageRenderer::renderImage(project, package.folder(), ExportResolutionPreset::native, 0.5);
        ASSERT_FALSE(image.has_value());
        EXPECT_EQ(image.error(), FrameImageRenderer::Error(expected));
        const auto written = FrameImageRenderer::writePNG(project, package.folder(), ExportResolutionPreset::native,
                                                          destination, 0.5);
        ASSERT_FALSE(written.has_value());
        EXPECT_EQ(written.error(), FrameImageRenderer::Error(expected));
        EXPECT_FALSE(std::filesystem::exists(destination));
        // A time in the gap needs no picture from the screen recording.
        EXPECT_TRUE(FrameImageRenderer::renderImage(project, package.folder(), ExportResolutionPreset::native, gapTime));
    }
}

} // namespace
} // namespace pal
