#include "export/ExportResolutionPreset.h"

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

} // namespace
} // namespace pal::export_resolution_preset_test
