// A window recorded while a window manager moves and resizes it, as a user drags it around.
#include "capture/screen/ScreenTestSupport.h"
#include "platform/capture/ScreenStream.h"
#include "support/Eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace pal {
namespace {

using namespace std::chrono_literals;

bool isViewable(const X11Connection& x, xcb_window_t window)
{
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x.get(), xcb_get_window_attributes(x.get(), window), nullptr));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t parentOf(const X11Connection& x, xcb_window_t window)
{
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), window), nullptr));
    return tree ? tree->parent : XCB_NONE;
}

int middleLuma(const MediaTrackWriterPayload& payload)
{
    const auto& frame = std::get<MediaTrackWriterYuvFrame>(payload);
    return frame.planes[std::size_t(frame.height / 2) * std::size_t(frame.lumaStride) + std::size_t(frame.width / 2)];
}

// Records the window while the window manager moves it about and resizes it; pictures must go on
// after every step and show the window to the end.
void recordWhileTheWindowManagerMovesIt(int border)
{
    constexpr int redLuma = 63; // 0xFF0000 in limited-range BT.709 luma
    test::ServerWindows windows;
    test::WindowOptions options;
    options.borderWidth = border;
    const auto window = windows.make({200, 150, 320, 240}, 0xFF0000, options);
    ASSERT_TRUE(testing::eventually([&] { return isViewable(windows.x(), window) && parentOf(windows.x(), window) != windows.x().root(); }, 20s))
        << "the window manager didn't frame the window";

    ScreenStreamConfiguration configuration;
    configuration.target = ScreenWindowTarget{window};
    configuration.outputWidth = 320;
    configuration.outputHeight = 240;
    configuration.frameRate = 30;
    configuration.picturesOnlyOnChange = false;
    auto stream = openScreenStream(configuration);
    ASSERT_TRUE(stream.has_value()) << stream.error().description;
    std::mutex lock;
    std::vector<int> lumas;
    std::vector<std::string> stops;
    const auto frames = [&] {
        const std::scoped_lock guard(lock);
        return lumas.size();
    };
    ASSERT_TRUE((*stream)
                    ->start(
                        [&](ScreenStreamFrame frame) {
                            const std::scoped_lock guard(lock);
                            lumas.push_back(middleLuma(*frame.picture));
                        },
                        [&](const ScreenStreamError& error) {
                            const std::scoped_lock guard(lock);
                            stops.push_back(error.description);
                        })
                    .has_value());
    ASSERT_TRUE(testing::eventually([&] { return frames() >= 3; }, 20s));

    // Dragged across the screen, made smaller and larger, and dragged again.
    const auto movedTo = [&](int x, int y) {
        windows.move(window, x, y);
        const auto before = frames();
        return testing::eventually([&] { return frames() >= before + 3; }, 20s);
    };
    for (const auto& [x, y] : {std::pair{420, 180}, std::pair{700, 400}, std::pair{90, 60}})
        ASSERT_TRUE(movedTo(x, y)) << "no pictures after a move to " << x << "," << y;
    for (const auto& [width, height] : {std::pair{200, 150}, std::pair{480, 360}}) {
        windows.resize(window, width, height);
        const auto before = frames();
        ASSERT_TRUE(testing::eventually([&] { return frames() >= before + 3; }, 20s)) << "no pictures after a resize to " << width;
    }
    for (const auto& [x, y] : {std::pair{1000, 500}, std::pair{300, 250}})
        ASSERT_TRUE(movedTo(x, y)) << "no pictures after a move to " << x << "," << y;
    (*stream)->stop();

    const std::scoped_lock guard(lock);
    EXPECT_TRUE(stops.empty()) << stops.front();
    EXPECT_NEAR(lumas.back(), redLuma, 4) << "the last picture shows the window";
}

// Each on a display of its own: a window id used again too soon confuses the window manager.
TEST(ManagedWindowCapture, MovingAndResizingAWindowNeverEndsItsRecording)
{
    recordWhileTheWindowManagerMovesIt(0);
}

// Clients often ask for a border that the window manager takes away when it frames them; its notices
// of later moves still carry the border asked for.
TEST(ManagedWindowCapture, MovingAWindowWhoseBorderTheWindowManagerTookAwayNeverEndsItsRecording)
{
    recordWhileTheWindowManagerMovesIt(3);
}

} // namespace
} // namespace pal
