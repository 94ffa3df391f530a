#include "export/ExportResolutionPreset.h"

#include "project/CanvasShape.h"
#include "project/RecordingProject.h"

#include <gtest/gtest.h>

namespace pal::export_resolution_preset_test {
namespace {

TEST(ExportResolutionPreset, CanvasSizeHasThePresetsHeightTheCanvasShapeAndEvenSides)
{
    using enum ExportResolutionPreset;
    using enum CanvasAspectRatio;
    struct Case {
        ExportResolutionPreset preset;
        CanvasAspectRatio aspect;
        std::int64_t sourceWidth, sourceHeight;
        QSize expected;
    };
    const Case cases[] = {
        {hd1080, widescreen, 1920, 1080, {1920, 1080}},
        {hd1080, vertical, 1920, 1080, {608, 1080}}, // 607.5 rounds up
        {uhd2160, vertical, 1920, 1080, {1216, 2160}},
        {qhd1440, vertical, 1920, 1080, {810, 1440}},
        {hd1080, classic, 1920, 1080, {1440, 1080}},
        {hd1080, tall, 1920, 1080, {810, 1080}},
        {hd1080, portrait, 1920, 1080, {864, 1080}},
        {uhd2160, square, 1920, 1080, {2160, 2160}},
        {native, automatic, 2880, 1800, {2880, 1800}},
        {native, automatic, 1366, 767, {1366, 768}},
        {native, automatic, 1728, 1117, {1728, 1118}},
        {hd1080, automatic, 3456, 2234, {1670, 1080}},
        // An unknown source: the smallest native height, and 16:9 for the automatic shape.
        {native, automatic, 0, 0, {4, 2}},
        {native, widescreen, 1920, -5, {4, 2}},
        // A size no image could have stays a size an image type can hold.
        {native, square, 1, 1'000'000'000'000, {2147483646, 2147483646}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << rawValue(c.preset) << " " << rawValue(c.aspect) << " over " << c.sourceWidth
                                        << "x" << c.sourceHeight);
        EXPECT_EQ(canvasSize(c.preset, c.sourceHeight, c.sourceWidth, c.aspect), c.expected);
    }
}

TEST(ExportResolutionPreset, AnAutoCanvasTakesTheShapeOfTheCroppedPicture)
{
    using enum ExportResolutionPreset;
    using enum CanvasAspectRatio;
    // 604 x 394 of a 1920 x 1080 recording.
    const CropRegion crop{0.1, 0.2, 604.0 / 1920.0, 394.0 / 1080.0};
    struct Case {
        const char* name;
        ExportResolutionPreset preset;
        CanvasAspectRatio aspect;
        CropRegion crop;
        bool framedDevice;
        QSize expected;
    };
    const Case cases[] = {
        {"auto, cropped, 1080", hd1080, automatic, crop, false, {1656, 1080}}, // 1655.6
        {"auto, cropped, 2160", uhd2160, automatic, crop, false, {3312, 2160}},
        {"auto, cropped, native", native, automatic, crop, false, {1656, 1080}},
        {"auto, whole picture", hd1080, automatic, CropRegion::fullFrame(), false, {1920, 1080}},
        {"a chosen shape ignores the crop", hd1080, square, crop, false, {1080, 1080}},
        {"a framed device draws its whole picture", hd1080, automatic, crop, true, {1920, 1080}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingProject project;
        project.source = {1920, 1080, 30};
        project.canvas.aspectRatio = c.aspect;
        project.screenCrop = c.crop;
        if (c.framedDevice) {
            CaptureSourceMetadata source;
            source.type = CaptureSourceMetadata::Kind::iosDevice;
            project.captureSource = source;
            project.deviceFrame.enabled = true;
        }
        EXPECT_EQ(canvasSize(c.preset, project), c.expected);
        EXPECT_NEAR(canvasRatio(project), double(c.expected.width()) / c.expected.height(), 0.001);
    }
}

} // namespace
} // namespace pal::export_resolution_preset_test
