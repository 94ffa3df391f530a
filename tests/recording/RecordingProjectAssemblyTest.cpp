#include "recording/RecordingProjectAssembly.h"

#include "features/decorations/deviceframe/DeviceFrameCatalog.h"
#include "platform/media/MediaFixtures.h"

#include <gtest/gtest.h>

namespace pal {
namespace {

DeviceFrameColorOption colour(std::string id, std::string name) { return {std::move(id), std::move(name), std::nullopt, {}}; }

// Two phones and a tablet, each with its colours.
DeviceFrameCatalog smallCatalog()
{
    return DeviceFrameCatalog({
        {"iphone-13", "13", DeviceClass::iPhone, "13", {colour("midnight", "Midnight"), colour("starlight", "Starlight")}},
        {"iphone-17-pro-max", "17-pro-max", DeviceClass::iPhone, "17 Pro Max", {colour("silver", "Silver")}},
        {"ipad-ipad-pro-11-m4-m5", "ipad-pro-11-m4-m5", DeviceClass::iPad, "iPad Pro 11", {colour("space-black", "Space Black")}},
    });
}

CaptureSourceMetadata phone(std::string deviceClass, std::optional<std::string> marketingName,
                            std::optional<std::string> colourName)
{
    return {CaptureSourceMetadata::Kind::iosDevice,
            CaptureSourceMetadata::DeviceInfo{std::move(deviceClass), std::nullopt, std::move(marketingName),
                                              std::move(colourName), DeviceOrientationMode::landscapeRight}};
}

TEST(RecordingProjectAssembly, ADeviceGetsItsFrameInThePicturesOrientationAndOtherSourcesGetNone)
{
    const auto catalog = smallCatalog();
    struct Case {
        const char* name;
        ValidatedVideoInfo screen;
        std::optional<CaptureSourceMetadata> source;
        bool framed;
        std::optional<std::string> frameID;
        std::optional<std::string> colorID;
        DeviceOrientationMode orientation;
    };
    const Case cases[] = {
        {"portrait iPhone", {10, 1080, 1920, 60}, phone("iPhone", "iPhone 13", "Starlight"), true, "iphone-13", "starlight",
         DeviceOrientationMode::portrait},
        {"landscape iPhone", {10, 1920, 1080, 60}, phone("iPhone", "iPhone 13", std::nullopt), true, "iphone-13",
         std::nullopt, DeviceOrientationMode::landscapeLeft},
        {"unknown model", {10, 1080, 1920, 60}, phone("iPhone", "Unknown Phone", "Purple"), true, "iphone-17-pro-max",
         std::nullopt, DeviceOrientationMode::portrait},
        {"square iPad", {10, 1000, 1000, 60}, phone("iPad", std::nullopt, std::nullopt), true, "ipad-ipad-pro-11-m4-m5",
         std::nullopt, DeviceOrientationMode::portrait},
        {"device without details", {10, 1080, 1920, 60}, CaptureSourceMetadata{CaptureSourceMetadata::Kind::iosDevice, {}},
         false, std::nullopt, std::nullopt, DeviceOrientationMode::portrait},
        {"display", {10, 1920, 1080, 60}, CaptureSourceMetadata{CaptureSourceMetadata::Kind::display, {}}, false,
         std::nullopt, std::nullopt, DeviceOrientationMode::portrait},
        {"no source", {10, 1920, 1080, 60}, std::nullopt, false, std::nullopt, std::nullopt, DeviceOrientationMode::portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto project = composeRecordedProject(c.screen, "screen.mov", {60, c.source, false, {}, {}}, catalog);
        const DeviceFrameSettings& frame = project.deviceFrame;
        EXPECT_EQ(frame.enabled, c.framed);
        EXPECT_EQ(frame.frameID, c.frameID);
        EXPECT_EQ(frame.colorID, c.colorID);
        EXPECT_EQ(frame.orientationMode, c.orientation);
        EXPECT_EQ(frame.renderMode, c.framed ? std::nullopt : std::optional(DeviceFrameRenderMode::twoD));
        if (c.framed) {
            ASSERT_TRUE(project.captureSource && project.captureSource->device);
            EXPECT_EQ(project.captureSource->device->orientation, c.orientation);
        } else {
            EXPECT_EQ(project.captureSource, c.source); // stored as given
        }
    }
}

TEST(RecordingProjectAssembly, ANewProjectHasTheDefaultLookAndTheScreensSizeAndLength)
{
    const auto project = composeRecordedProject({12.5, 1279.5, 719.4, 30}, "screen.mov", {0, std::nullopt, std::nullopt, {}, {}},
                                                smallCatalog());
    EXPECT_EQ(project.schemaVersion, 3);
    EXPECT_EQ(project.source, (SourceMetadata{1280, 719, 1})); // halves away from zero; fps at least 1
    EXPECT_EQ(project.trimRange, (TrimRange{0, 12.5}));
    EXPECT_EQ(project.media.screen, "screen.mov");
    EXPECT_FALSE(project.media.camera || project.media.microphone || project.media.systemAudio || project.media.cursorEvents);
    EXPECT_EQ(project.camera, CameraSettings::defaultSettings());
    EXPECT_EQ(project.camera.centerY, 0.7644444444444445);
    EXPECT_EQ(project.canvas, CanvasSettings::newProjectSettings());
    EXPECT_EQ(project.screenCrop, CropRegion::fullFrame());
    EXPECT_TRUE(project.audioTracks.empty());
    EXPECT_TRUE(project.zoomEvents.empty() && project.clipSegments.empty() && project.cameraSegments.empty());

    // A device's own sound gives a detached device track.
    const auto withSound = composeRecordedProject({1, 64, 48, 30}, "screen.mov", {30, phone("iPhone", {}, {}), true, {}, {}},
                                                  smallCatalog());
    ASSERT_EQ(withSound.audioTracks.size(), 1u);
    EXPECT_EQ(withSound.audioTracks.front().kind, AudioTrackKind::device);
    EXPECT_TRUE(withSound.audioTracks.front().isDetached);
}

TEST(RecordingProjectAssembly, AScreenFileThatFailsValidationGivesNoProject)
{
    test::MediaFixtures fixtures;
    const auto tone = fixtures.sineTone("screen.mov", 1.0, 48000, 440, 0.5, 0.5);
    const auto video = fixtures.patternVideo("screen.mp4", 30, 1.0, {64, 48});
    const RecordingAssemblyInputs inputs{30, std::nullopt, false, {}, {}};
    EXPECT_EQ(assembleFromRecording(fixtures.folder() / "absent.mov", inputs).error().kind,
              RecordingMediaValidationError::Kind::fileMissing);
    EXPECT_EQ(assembleFromRecording(tone, inputs).error(), RecordingMediaValidationError::missingTrack(MediaType::video));
    const auto project = assembleFromRecording(video, inputs);
    ASSERT_TRUE(project.has_value());
    EXPECT_EQ(project->media.screen, "screen.mp4");
    EXPECT_EQ(project->source, (SourceMetadata{64, 48, 30}));
}

} // namespace
} // namespace pal
