#include "render/FrameSources.h"

#include "platform/media/MediaFixtures.h"
#include "platform/media/TimedMediaFixtures.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace pal {
namespace {

using test::colourCodedFrameIndex;
using test::MediaFixtures;

int frameIndex(const std::optional<QImage>& image)
{
    return image ? colourCodedFrameIndex(*image) : -1;
}

int frameIndex(const std::expected<ScreenPicture, MediaError>& picture)
{
    return picture ? colourCodedFrameIndex(picture->image) : -1;
}

FrameSourceOptions smallFrames()
{
    FrameSourceOptions options;
    options.screenFrameSize = QSize(32, 24);
    options.cameraFrameSize = QSize(32, 24);
    options.decoderThreadCount = 1;
    return options;
}

// The package is the fixture folder; its screen recording holds ten colour-coded frames 0.1 s apart,
// the first at 0.12 s. The project doesn't name it: "screen.mov" is read.
TEST(FrameSources, ScreenFramesComeFromTheReaderInOrderAndFromTheGrabberOtherwise)
{
    MediaFixtures package;
    ASSERT_FALSE(test::timedColourCodedVideo(package, "screen.mov", 10, 10, 0.12).empty());
    FrameSources sources(RecordingProject{}, package.folder(), std::nullopt, smallFrames());
    ASSERT_NE(sources.screenReader(), nullptr);

    // Before the first frame the reader's frame starts too late, so the grabber answers; the reader
    // stays and serves the next time.
    EXPECT_EQ(frameIndex(sources.screenFrame(0.05, true)), 0);
    EXPECT_EQ(frameIndex(sources.screenFrame(0.35, true)), 2);
    EXPECT_EQ(frameIndex(sources.screenFrame(0.65, true)), 5);
    ASSERT_NE(sources.screenReader(), nullptr);
    EXPECT_EQ(sources.screenReader()->restartCount(), 0);
    const auto decoded = sources.screenReader()->decodedSampleCount();
    EXPECT_LE(decoded, 7);

    // A single frame never touches the reader.
    const auto single = sources.screenFrame(0.32, false);
    EXPECT_EQ(frameIndex(single), 2);
    EXPECT_EQ(sources.screenReader()->decodedSampleCount(), decoded);
    ASSERT_TRUE(single.has_value());
    EXPECT_EQ(single->image.size(), QSize(32, 24));

    // Going back in an export is answered right, by a restart.
    EXPECT_EQ(frameIndex(sources.screenFrame(0.2, true)), 0);
    EXPECT_EQ(sources.screenReader()->restartCount(), 1);
}

TEST(FrameSources, ATurnedScreenRecordingIsGrabbedUprightFrameByFrame)
{
    MediaFixtures package;
    const auto turned = package.rotatedVideo("turned.mov", 90);
    const auto stored = package.patternVideo("stored.mov", 30, 1.0);
    ASSERT_FALSE(turned.empty() || stored.empty());
    RecordingProject project;
    project.media.screen = "turned.mov";
    FrameSources sources(project, package.folder(), std::nullopt);
    EXPECT_EQ(sources.screenReader(), nullptr);

    const auto frame = sources.screenFrame(0.5, true);
    const auto plain = ExactFrameGrabber(stored).copyImage(MediaTime{300, 600});
    ASSERT_TRUE(frame.has_value() && plain.has_value());
    EXPECT_EQ(frame->image, plain->image.transformed(QTransform().rotate(90)));
}

TEST(FrameSources, AScreenRecordingThatIsMissingOrOutsideThePackageFailsTheFrame)
{
    MediaFixtures fixtures;
    ASSERT_FALSE(fixtures.colourCodedVideo("outside.mov", 10, 5, 5).empty());
    const auto package = fixtures.folder() / "project.pallastrome";
    std::filesystem::create_directory(package);
    struct Case {
        const char* name;
        std::optional<std::string> screen;
    };
    const Case cases[] = {{"no screen.mov", std::nullopt}, {"missing file", "gone.mov"}, {"leaves the package", "../outside.mov"}};
    for (const Case& c : cases) {
        RecordingProject project;
        project.media.screen = c.screen;
        FrameSources sources(project, package, std::nullopt);
        for (const bool sequential : {true, false}) {
            const auto frame = sources.screenFrame(0.2, sequential);
            ASSERT_FALSE(frame.has_value()) << c.name;
            EXPECT_EQ(frame.error(), MediaError::fileMissing) << c.name;
        }
    }
    ASSERT_FALSE(fixtures.colourCodedVideo("project.pallastrome/screen.mov", 10, 5, 5).empty());
    FrameSources sources(RecordingProject{}, package, std::nullopt);
    EXPECT_EQ(sources.screenFrame(std::nan(""), true).error(), MediaError::invalidRequest);
    EXPECT_EQ(frameIndex(sources.screenFrame(0.2, true)), 2);
}

// Camera recordings whose first picture shows at 0.1 s, 0.1 s after the camera's first content time:
// one made by the ffmpeg tool and one written as the recorder writes its camera movies.
TEST(FrameSources, CameraTimesBeforeItsFirstPictureShowThatPicture)
{
    MediaFixtures package;
    ASSERT_FALSE(test::timedColourCodedVideo(package, "camera.mov", 10, 10, 0.1).empty());
    ASSERT_FALSE(test::recordedColourCodedMovie(package, "recorded-camera.mov", 10, 10, 0.1).empty());
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 5, 5).empty());

    for (const char* camera : {"camera.mov", "recorded-camera.mov"}) {
        SCOPED_TRACE(camera);
        RecordingProject project;
        project.media.camera = camera;

        FrameSources exporting(project, package.folder(), 0.0, smallFrames());
        ASSERT_TRUE(exporting.cameraLeadingFrameTiming().has_value());
        EXPECT_EQ(exporting.cameraLeadingFrameTiming()->firstSampleTime, (MediaTime{1, 10}));
        for (const double c : {0.0, 0.05, 0.099})
            EXPECT_EQ(frameIndex(exporting.cameraFrame(c, true)), 0) << c;
        EXPECT_EQ(frameIndex(exporting.cameraFrame(0.15, true)), 0);
        EXPECT_EQ(frameIndex(exporting.cameraFrame(0.25, true)), 1);
        ASSERT_NE(exporting.cameraReader(), nullptr);
        EXPECT_EQ(exporting.cameraReader()->restartCount(), 0);

        // One frame at a time: the first request before the picture decodes it, later ones reuse it.
        FrameSources single(project, package.folder(), 0.0, smallFrames());
        const auto first = single.cameraFrame(0.02, false);
        const auto again = single.cameraFrame(0.07, false);
        ASSERT_TRUE(first && again);
        EXPECT_EQ(frameIndex(first), 0);
        EXPECT_EQ(first->cacheKey(), again->cacheKey());
        EXPECT_EQ(frameIndex(single.cameraFrame(0.1, false)), 0);
        EXPECT_EQ(frameIndex(single.cameraFrame(0.25, false)), 1);
        EXPECT_EQ(single.cameraReader()->decodedSampleCount(), 0);
    }
}

TEST(FrameSources, NoCameraPictureWithoutACameraRecording)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 5, 5).empty());
    RecordingProject withoutCamera;
    RecordingProject missingCamera;
    missingCamera.media.camera = "camera.mov";
    for (const RecordingProject* project : {&withoutCamera, &missingCamera}) {
        FrameSources sources(*project, package.folder(), 0.0);
        EXPECT_FALSE(sources.cameraFrame(0.2, true));
        EXPECT_FALSE(sources.cameraFrame(0.2, false));
        EXPECT_FALSE(sources.cameraLeadingFrameTiming());
    }
}

TEST(FrameSources, AStoppedJobReadsNothingMore)
{
    MediaFixtures package;
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 20, 5).empty());
    ASSERT_FALSE(test::timedColourCodedVideo(package, "camera.mov", 10, 5, 0.1).empty());
    RecordingProject project;
    project.media.camera = "camera.mov";
    std::stop_source stop;
    FrameSourceOptions options;
    options.stop = stop.get_token();
    FrameSources sources(project, package.folder(), 0.0, options);
    ASSERT_TRUE(sources.cameraLeadingFrameTiming().has_value());
    EXPECT_EQ(frameIndex(sources.screenFrame(0.1, true)), 1);

    stop.request_stop();
    // Far enough on that the decoder must read the file again.
    for (const bool sequential : {true, false}) {
        const auto frame = sources.screenFrame(1.9, sequential);
        ASSERT_FALSE(frame.has_value());
        EXPECT_EQ(frame.error(), MediaError::cancelled);
    }
    EXPECT_FALSE(sources.cameraFrame(0.2, true));
    // Built after the stop: without the camera's timing.
    FrameSources late(project, package.folder(), 0.0, options);
    EXPECT_FALSE(late.cameraLeadingFrameTiming());
}

MediaOverlay overlayOf(std::string path, double start)
{
    MediaOverlay overlay;
    overlay.id = Uuid::random();
    overlay.mediaPath = std::move(path);
    overlay.startTime = start;
    overlay.duration = 3;
    return overlay;
}

TEST(FrameSources, OverlayPicturesForVideosStillsAndEffects)
{
    MediaFixtures package;
    std::filesystem::create_directory(package.folder() / "media");
    ASSERT_FALSE(package.colourCodedVideo("screen.mov", 10, 5, 5).empty());
    ASSERT_FALSE(package.colourCodedVideo("media/clip.mov", 10, 10, 5).empty());

    const MediaOverlay video = overlayOf("media/clip.mov", 1.0);
    const MediaOverlay still = overlayOf("media/still.png", 0.0);
    MediaOverlay text = overlayOf("", 0.0);
    text.effect = OverlayEffect{OverlayEffect::Text{}};
    RecordingProject project;
    project.mediaOverlays = {video, still, text};
    FrameSources sources(project, package.folder(), std::nullopt);

    // Video: the frame at or before the time into the file.
    EXPECT_EQ(frameIndex(sources.overlayImage(video, 1.35)), 3);
    EXPECT_EQ(frameIndex(sources.overlayImage(video, 1.0)), 0);
    EXPECT_EQ(frameIndex(sources.overlayImage(video, 1.99)), 9);

    // The still is missing: left out of the frame, and looked for again at the next one.
    const std::vector<OverlayRenderState> states{{video}, {still}, {text}};
    auto frames = sources.overlayFrames(states, 1.2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].state.overlay.id, video.id);
    EXPECT_EQ(frameIndex(frames[0].image), 2);
    EXPECT_EQ(frames[1].state.overlay.id, text.id);
    EXPECT_FALSE(frames[1].image);

    QImage picture(8, 6, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString((package.folder() / "media/still.png").string())));
    frames = sources.overlayFrames(states, 1.3);
    ASSERT_EQ(frames.size(), 3u);
    ASSERT_TRUE(frames[1].image);
    EXPECT_EQ(frames[1].image->pixel(4, 3), QColor(Qt::red).rgb());

    // Decoded once for the job: the file going away changes nothing.
    std::filesystem::remove(package.folder() / "media/still.png");
    const auto kept = sources.overlayImage(still, 1.4);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->cacheKey(), frames[1].image->cacheKey());
}

} // namespace
} // namespace pal
