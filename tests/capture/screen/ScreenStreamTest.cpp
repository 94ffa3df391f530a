// The screen stream on its own: when it takes pictures, and what it refuses to start.
#include "capture/screen/ScreenTestSupport.h"
#include "platform/capture/FrameTicker.h"
#include "platform/capture/ScreenStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace pal {
namespace {

using namespace std::chrono_literals;

struct Taken {
    std::int64_t timestampNs;
    int luma; // at the middle of the picture
};

int middleLuma(const MediaTrackWriterPayload& payload)
{
    const auto& frame = std::get<MediaTrackWriterYuvFrame>(payload);
    return frame.planes[std::size_t(frame.height / 2) * std::size_t(frame.lumaStride) + std::size_t(frame.width / 2)];
}

TEST(ScreenStream, AStillScreenIsTakenOnlyWhenItChangesAndOnceASecond)
{
    constexpr PixelRect area{1500, 800, 200, 150};
    constexpr int grey = 126;  // 0x808080 in limited-range luma
    constexpr int white = 235;
    for (const bool onChangeOnly : {true, false}) {
        SCOPED_TRACE(onChangeOnly);
        test::ServerWindows windows;
        const auto still = windows.make(area, 0x808080);
        ScreenStreamConfiguration configuration;
        configuration.target = ScreenRegionTarget{area};
        configuration.outputWidth = area.width;
        configuration.outputHeight = area.height;
        configuration.frameRate = 30;
        configuration.picturesOnlyOnChange = onChangeOnly;
        auto stream = openScreenStream(configuration);
        ASSERT_TRUE(stream.has_value()) << stream.error().description;

        std::mutex lock;
        std::vector<Taken> taken;
        const auto started = (*stream)->start(
            [&](ScreenStreamFrame frame) {
                const std::scoped_lock guard(lock);
                taken.push_back({frame.timestampNs, middleLuma(*frame.picture)});
            },
            [](const ScreenStreamError& error) { ADD_FAILURE() << error.description; });
        ASSERT_TRUE(started.has_value());
        std::this_thread::sleep_for(1500ms);
        const std::int64_t changedAt = monotonicNanoseconds();
        windows.setColour(still, 0xFFFFFF);
        std::this_thread::sleep_for(800ms);
        (*stream)->stop();
        const auto statistics = (*stream)->statistics();

        const std::scoped_lock guard(lock);
        ASSERT_FALSE(taken.empty());
        EXPECT_NEAR(taken.front().luma, grey, 3);
        EXPECT_NEAR(taken.back().luma, white, 3);
        // The change shows in the picture of the next deadline or the one after.
        const auto firstWhite = std::ranges::find_if(taken, [&](const Taken& t) { return t.luma > 200; });
        ASSERT_NE(firstWhite, taken.end());
        EXPECT_LT(firstWhite->timestampNs - changedAt, 100'000'000);
        EXPECT_EQ(statistics.framesDelivered, std::int64_t(taken.size()));
        if (onChangeOnly) {
            // The first picture, one a second while nothing changes, the change, and the stop's.
            EXPECT_GE(taken.size(), 4u);
            EXPECT_LE(taken.size(), 7u);
            EXPECT_GE(statistics.unchangedSkipped, 55);
            for (std::size_t i = 1; i < taken.size(); ++i)
                EXPECT_LT(taken[i].timestampNs - taken[i - 1].timestampNs, 1'100'000'000) << "no picture for over a second";
        } else {
            EXPECT_EQ(statistics.unchangedSkipped, 0);
            EXPECT_GE(statistics.framesDelivered + statistics.lateSkipped, statistics.deadlines);
            EXPECT_GE(taken.size(), 60u);
        }
    }
}

TEST(ScreenStream, RefusesWhatItCannotCapture)
{
    test::ServerWindows windows;
    const auto hidden = windows.make({600, 300, 100, 100}, 0x00FF00);
    xcb_unmap_window(windows.x().get(), hidden);
    windows.sync();
    using Kind = ScreenStreamError::Kind;
    struct Case {
        const char* name;
        ScreenStreamConfiguration configuration;
        Kind expected;
    };
    const auto region = [](PixelRect rect, int width, int height, int rate) {
        ScreenStreamConfiguration c;
        c.target = ScreenRegionTarget{rect};
        c.outputWidth = width;
        c.outputHeight = height;
        c.frameRate = rate;
        return c;
    };
    auto hiddenWindow = region({}, 100, 100, 30);
    hiddenWindow.target = ScreenWindowTarget{hidden};
    auto missingDisplay = region({0, 0, 100, 100}, 100, 100, 30);
    missingDisplay.display = ":31999";
    const Case cases[] = {
        {"no frame rate", region({0, 0, 100, 100}, 100, 100, 0), Kind::failed},
        {"odd size", region({0, 0, 100, 100}, 101, 100, 30), Kind::failed},
        {"off the screen", region({1900, 0, 100, 100}, 100, 100, 30), Kind::sourceGone},
        {"hidden window", hiddenWindow, Kind::sourceGone},
        {"no display", missingDisplay, Kind::unavailable},
    };
    for (const auto& c : cases) {
        const auto stream = openScreenStream(c.configuration);
        ASSERT_FALSE(stream.has_value()) << c.name;
        EXPECT_EQ(stream.error().kind, c.expected) << c.name;
        EXPECT_FALSE(stream.error().description.empty()) << c.name;
    }
}

} // namespace
} // namespace pal
