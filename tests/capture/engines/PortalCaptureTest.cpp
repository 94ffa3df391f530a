// The decisions of recording through a desktop's screen-cast portal that need no desktop: which
// pixels an area is, which monitor a granted stream shows, where the pointer lands, and the
// remembered choices.
#include "capture/engines/PortalScreenStreamSource.h"
#include "capture/engines/StreamPointerSampler.h"
#include "capture/sources/CaptureSourceProvider.h"
#include "platform/capture/PipeWireScreenStream.h"
#include "recording/DefaultRecordingServices.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace pal {
namespace {

TEST(PortalCapture, AnAreaBecomesThePixelsItCoversOnTheSharedPicture)
{
    struct Case {
        const char* name;
        double x, y, width, height;
        double logicalWidth, logicalHeight;
        PictureSize picture;
        std::optional<PixelRect> expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"same units", 400, 300, 640, 360, 1920, 1080, {1920, 1080}, PixelRect{400, 300, 640, 360}},
        {"a scaled monitor: two pixels a unit", 100.5, 50, 200, 100, 960, 540, {1920, 1080}, PixelRect{201, 100, 400, 200}},
        {"touching the far edges", 1280, 620, 640, 460, 1920, 1080, {1920, 1080}, PixelRect{1280, 620, 640, 460}},
        {"halves round to the nearest pixel", 0.25, 0.75, 10.5, 10.4, 100, 100, {100, 100}, PixelRect{0, 1, 11, 10}},
        {"reaching past the right edge", 1300, 0, 640, 100, 1920, 1080, {1920, 1080}, std::nullopt},
        {"starting left of the monitor", -1, 0, 100, 100, 1920, 1080, {1920, 1080}, std::nullopt},
        {"empty", 10, 10, 0, 100, 1920, 1080, {1920, 1080}, std::nullopt},
        {"not a number", nan, 10, 100, 100, 1920, 1080, {1920, 1080}, std::nullopt},
        {"a picture of no size", 0, 0, 10, 10, 1920, 1080, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pictureCrop(c.x, c.y, c.width, c.height, c.logicalWidth, c.logicalHeight, c.picture), c.expected) << c.name;
}

TEST(PortalCapture, AGrantedStreamIsTheMonitorAtItsPlace)
{
    const std::vector<MonitorSnapshot> two{{"DP-1", true, {0, 0, 1920, 1080}}, {"HDMI-1", false, {1920, 0, 1280, 1024}}};
    const std::vector<MonitorSnapshot> one{{"Meta-0", true, {0, 0, 1920, 1080}}};
    const auto placed = [](int x, int y, int width, int height) {
        return ScreenCastStreamInfo{40, 1u, x, y, width, height};
    };
    const ScreenCastStreamInfo unplaced{40, 1u, {}, {}, {}, {}};
    EXPECT_EQ(monitorOfStream(placed(1920, 0, 1280, 1024), two)->name, "HDMI-1");
    EXPECT_EQ(monitorOfStream(placed(0, 0, 1920, 1080), two)->name, "DP-1");
    EXPECT_FALSE(monitorOfStream(placed(0, 0, 1280, 1024), two)) << "a size no monitor has there";
    EXPECT_FALSE(monitorOfStream(unplaced, two)) << "a stream without a place can't be told among two";
    EXPECT_EQ(monitorOfStream(unplaced, one)->name, "Meta-0");
}

TEST(PortalCapture, ThePointerIsPlacedOnTheRectangleThePictureCovers)
{
    const std::vector<MonitorSnapshot> layout{{"DP-1", true, {0, 0, 1920, 1080}}, {"HDMI-1", false, {1920, 0, 1280, 1024}}};
    const DisplaySource second{displayIdentifier("HDMI-1"), 1280, 1024, "Display 2 (1280×1024)"};
    const DisplaySource gone{displayIdentifier("VGA-9"), 800, 600, "Display 3 (800×600)"};
    const AreaSource area{second.id, {2000, 100, 400, 300}, "400 × 300 on HDMI-1"};
    WindowSource framed = CaptureSourceProvider::windowChosenOnDesktop();
    framed.frame = {10, 20, 300, 200};
    const SourceRect unit{0, 0, 1, 1};
    EXPECT_EQ(portalPointerArea(CaptureSource{second}, layout), (SourceRect{1920, 0, 1280, 1024}));
    EXPECT_EQ(portalPointerArea(CaptureSource{gone}, layout), unit);
    EXPECT_EQ(portalPointerArea(CaptureSource{area}, layout), area.rect);
    EXPECT_EQ(portalPointerArea(CaptureSource{framed}, layout), framed.frame);
    EXPECT_EQ(portalPointerArea(CaptureSource{CaptureSourceProvider::windowChosenOnDesktop()}, layout), unit);

    // The stream's fractions of its picture land on that rectangle, and nothing comes before the first.
    const auto feed = std::make_shared<ScreenCursorFeed>();
    StreamPointerSampler sampler(feed, SourceRect{1920, 0, 1280, 1024});
    EXPECT_FALSE(sampler.sample());
    feed->publish({0.25, -0.5}, 1'000'000'000);
    const auto sample = sampler.sample();
    ASSERT_TRUE(sample);
    EXPECT_DOUBLE_EQ(sample->x, 1920 + 320);
    EXPECT_DOUBLE_EQ(sample->y, -512);
    EXPECT_FALSE(sample->leftButtonDown);
    EXPECT_FALSE(sample->cursorName);
}

TEST(PortalCapture, RestoreTokensAreKeptPerDisplayAndForTheWindowAcrossLaunches)
{
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "settings.json";
    const std::string first = ScreenCastTokenStore::displayKey(7);
    const std::string second = ScreenCastTokenStore::displayKey(8);
    {
        ScreenCastTokenStore tokens(file);
        EXPECT_FALSE(tokens.token(first));
        tokens.remember(first, "token-a");
        tokens.remember(second, "token-b");
        tokens.remember(ScreenCastTokenStore::windowKey(), "token-w");
        tokens.remember(second, std::nullopt);
    }
    ScreenCastTokenStore again(file);
    EXPECT_EQ(again.token(first), "token-a");
    EXPECT_FALSE(again.token(second)) << "forgotten";
    EXPECT_EQ(again.token(ScreenCastTokenStore::windowKey()), "token-w");
    again.remember(first, "");
    EXPECT_FALSE(again.token(first)) << "an empty token restores nothing";
}

TEST(PortalCapture, TheDesktopsSourcesAreItsMonitorsAndOneWindowItAsksFor)
{
    const auto provider = CaptureSourceProvider::forScreenCastPortal([]() -> std::expected<ScreenContentSnapshot, std::string> {
        return ScreenContentSnapshot{{{"Meta-0", true, {0, 0, 1920, 1080}}, {"Meta-1", false, {1920, 0, 1280, 720}}}, {}, 1.0};
    });
    const auto lists = provider.loadSources();
    ASSERT_TRUE(lists);
    ASSERT_EQ(lists->displays.size(), 2u);
    EXPECT_EQ(lists->displays[1].displayName, "Display 2 (1280×720)");
    EXPECT_EQ(lists->displays[1].id, displayIdentifier("Meta-1"));
    EXPECT_EQ(lists->displayBounds.at(lists->displays[1].id), (SourceRect{1920, 0, 1280, 720}));
    ASSERT_EQ(lists->windows.size(), 1u);
    EXPECT_EQ(lists->windows.front(), CaptureSourceProvider::windowChosenOnDesktop());
}

} // namespace
} // namespace pal
