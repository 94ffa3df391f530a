#include "capture/engines/CaptureStreamConfiguration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

TEST(CaptureStreamConfiguration, OutputSizeKeepsTheShapeUnder2560AndEvenSides)
{
    struct Case {
        double width;
        double height;
        OutputSize expected;
    };
    const Case cases[] = {
        {5120, 2880, {2560, 1440}},
        {3456, 2234, {2560, 1654}}, // 1654.81 floored
        {2234, 3456, {1654, 2560}}, // portrait: the height is the longer side
        {1920, 1080, {1920, 1080}},
        {1603, 1200.6, {1602, 1200}}, // an 801.5 × 600.3 point window at twice the density
        {1281, 721, {1280, 720}},     // odd floors lose one more pixel
        {2, 1, {2, 2}},               // 2 or less becomes 2
        {0, 0, {2, 2}},
        {std::numeric_limits<double>::quiet_NaN(), 100, {2, 100}},
        {2560, 2560, {2560, 2560}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outputSizeFor(c.width, c.height), c.expected) << c.width << " x " << c.height;
}

TEST(CaptureStreamConfiguration, AnAreaMustLieWhollyOnItsDisplay)
{
    const SourceRect display{1440, 0, 1920, 1080};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        SourceRect rect;
        SourceRect bounds;
        std::optional<SourceRect> expected;
    };
    const Case cases[] = {
        {{1540, 80, 400, 300}, display, SourceRect{100, 80, 400, 300}},
        {{1440, 0, 1920, 1080}, display, SourceRect{0, 0, 1920, 1080}}, // edges may touch
        {{3000, 80, 400, 300}, display, std::nullopt},                  // reaches past the right edge
        {{1400, 80, 400, 300}, display, std::nullopt},                  // starts left of the display
        {{1540, 80, 0, 300}, display, std::nullopt},
        {{1540, 80, 400, -1}, display, std::nullopt},
        {{nan, 80, 400, 300}, display, std::nullopt},
        {{1540, 80, 400, 300}, {1440, 0, infinity, 1080}, std::nullopt},
        {{1540, 80, 400, 300}, {1440, 0, 0, 1080}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(validatedSourceRect(c.rect, c.bounds), c.expected) << c.rect.x << "," << c.rect.width;
}

// A monitor of 3840 × 2160 pixels right of a 2880-pixel-wide one, at two pixels per point.
ScreenContentSnapshot twoMonitors()
{
    ScreenContentSnapshot content;
    content.devicePixelRatio = 2.0;
    content.monitors = {{"DP-1", true, {0, 0, 2880, 1800}}, {"HDMI-1", false, {2880, 0, 3840, 2160}}};
    WindowSnapshot shown;
    shown.id = 42;
    shown.frame = {3000, 100, 1603, 1201};
    shown.viewable = true;
    WindowSnapshot minimised = shown;
    minimised.id = 43;
    minimised.hidden = true;
    content.windows = {shown, minimised};
    return content;
}

TEST(CaptureStreamConfiguration, SourcesResolveToPixelsOfTheScreenAndAMovieSize)
{
    const auto content = twoMonitors();
    const std::uint32_t hdmi = displayIdentifier("HDMI-1");

    const auto display = resolveCaptureSource(CaptureSource{DisplaySource{hdmi, 1920, 1080, "Display 2"}}, content);
    ASSERT_TRUE(display.has_value());
    EXPECT_EQ(std::get<PixelRect>(display->target), (PixelRect{2880, 0, 3840, 2160}));
    EXPECT_EQ(display->outputSize, (OutputSize{2560, 1440}));
    ASSERT_TRUE(display->display.has_value());
    EXPECT_EQ(display->display->name, "HDMI-1");

    // (1540, 80, 400, 300) in points on a display whose bounds are (1440, 0, 1920, 1080) points.
    const auto area = resolveCaptureSource(CaptureSource{AreaSource{hdmi, {1540, 80, 400, 300}, "Area"}}, content);
    ASSERT_TRUE(area.has_value());
    EXPECT_EQ(std::get<PixelRect>(area->target), (PixelRect{3080, 160, 800, 600}));
    EXPECT_EQ(area->outputSize, (OutputSize{800, 600}));

    const auto window = resolveCaptureSource(CaptureSource{WindowSource{42, "Notes", "Notes", {}, {}}}, content);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(std::get<std::uint32_t>(window->target), 42u);
    EXPECT_EQ(window->outputSize, (OutputSize{1602, 1200}));
    EXPECT_FALSE(window->display.has_value()); // windows never get the desktop-icon cover
}

TEST(CaptureStreamConfiguration, SourcesThatAreGoneOrNotScreensAreRefused)
{
    const auto content = twoMonitors();
    const std::uint32_t hdmi = displayIdentifier("HDMI-1");
    using Kind = ScreenCaptureError::Kind;
    IOSDevice phone;
    phone.id = "udid";
    struct Case {
        const char* name;
        CaptureSource source;
        Kind expected;
    };
    const Case cases[] = {
        {"unplugged display", CaptureSource{DisplaySource{displayIdentifier("VGA-1"), 800, 600, "Display 3"}},
         Kind::sourceNoLongerAvailable},
        {"closed window", CaptureSource{WindowSource{99, "Gone", "Gone", {}, {}}}, Kind::sourceNoLongerAvailable},
        {"minimised window", CaptureSource{WindowSource{43, "Notes", "Notes", {}, {}}}, Kind::sourceNoLongerAvailable},
        {"area past the edge", CaptureSource{AreaSource{hdmi, {3000, 80, 400, 300}, "Area"}}, Kind::sourceNoLongerAvailable},
        {"empty area", CaptureSource{AreaSource{hdmi, {1540, 80, 0, 300}, "Area"}}, Kind::sourceNoLongerAvailable},
        {"area of a display that left", CaptureSource{AreaSource{7, {0, 0, 10, 10}, "Area"}}, Kind::sourceNoLongerAvailable},
        {"iPhone", CaptureSource{phone}, Kind::unsupportedSource},
    };
    for (const auto& c : cases) {
        const auto resolved = resolveCaptureSource(c.source, content);
        ASSERT_FALSE(resolved.has_value()) << c.name;
        EXPECT_EQ(resolved.error().kind, c.expected) << c.name;
        EXPECT_FALSE(resolved.error().description().empty()) << c.name;
    }
}

} // namespace
} // namespace pal
