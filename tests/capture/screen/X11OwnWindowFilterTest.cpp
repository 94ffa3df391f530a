// The filter that keeps the recorder's own windows out of pictures of the screen, driven step by step
// on the test run's X server, so that a window can change between the picture and the painting out.

#include "ScreenTestSupport.h"

#include "platform/capture/X11CaptureSupport.h"
#include "platform/capture/X11OwnWindowFilter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <unistd.h>

namespace pal {
namespace {

std::uint32_t colourAt(const X11Picture& picture, int x, int y)
{
    const std::uint8_t* p = picture.pixels + std::size_t(y) * std::size_t(picture.bytesPerRow) + std::size_t(x) * 4;
    return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// The recorder's window changes just after the picture is read and before its windows are looked up,
// as the recording indicator does when it turns from "Starting…" into the recording controls. The
// picture shows the window where it was; the filter paints it out there all the same.
TEST(X11OwnWindowFilter, AWindowThatChangesWhileThePictureIsReadIsPaintedOutWhereThePictureShowsIt)
{
    struct Case {
        const char* name;
        std::function<void(test::ServerWindows&, xcb_window_t)> change;
    };
    const std::vector<Case> cases{
        {"shrinks", [](test::ServerWindows& w, xcb_window_t own) { w.resize(own, 40, 30); }},
        {"moves away", [](test::ServerWindows& w, xcb_window_t own) { w.move(own, 100, 100); }},
        {"goes", [](test::ServerWindows& w, xcb_window_t own) { w.destroy(own); }},
    };
    for (const auto& c : cases) {
        test::ServerWindows windows;
        windows.make({600, 300, 400, 300}, 0xFF0000);
        const xcb_window_t own = windows.make({700, 350, 200, 100}, 0x00FF00, test::WindowOptions::ownedBy(::getpid()));
        windows.sync();
        const X11Connection& x = windows.x();
        const PixelRect area{0, 0, x.screen()->width_in_pixels, x.screen()->height_in_pixels};
        auto filter = X11OwnWindowFilter::create(x, ::getpid(), {});
        ASSERT_TRUE(filter) << c.name;
        X11ImageReader reader(x);

        filter->notePlaces(area);
        const auto picture = reader.read(x.root(), area);
        ASSERT_TRUE(picture.has_value()) << c.name;
        ASSERT_TRUE(test::isNear(colourAt(*picture, 850, 420), 0x00FF00)) << c.name << ": the picture shows the window";
        c.change(windows, own);
        windows.sync();
        filter->apply(*picture, area);

        for (const auto& [px, py] : {std::pair{705, 355}, std::pair{850, 420}, std::pair{895, 445}, std::pair{720, 440}})
            EXPECT_TRUE(test::isNear(colourAt(*picture, px, py), 0xFF0000))
                << c.name << ": at " << px << "," << py << " 0x" << std::hex << colourAt(*picture, px, py);
        // Beyond both places the picture is untouched.
        EXPECT_TRUE(test::isNear(colourAt(*picture, 950, 550), 0xFF0000)) << c.name;
    }
}

std::vector<xcb_window_t> topLevels(const X11Connection& x)
{
    const XcbReply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(x.get(), xcb_query_tree(x.get(), x.root()), nullptr));
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

// A plain desktop publishes no wallpaper: where the recorder's window lay over it, the picture shows
// the root's own colour, as the screen does, and a colour changed during the recording is followed.
// The window that reads that colour for the filter is gone once the picture is painted.
TEST(X11OwnWindowFilter, OverAPlainDesktopTheRootsOwnColourShowsWhereTheWindowWas)
{
    test::ServerWindows windows;
    windows.paintPlainDesktop(0x336699);
    windows.make({700, 350, 200, 100}, 0x00FF00, test::WindowOptions::ownedBy(::getpid()));
    const X11Connection& x = windows.x();
    const std::vector<xcb_window_t> before = topLevels(x);
    const PixelRect area{600, 300, 400, 300};
    auto filter = X11OwnWindowFilter::create(x, ::getpid(), {});
    ASSERT_TRUE(filter);
    X11ImageReader reader(x);
    for (const std::uint32_t desktop : {0x336699u, 0xC08040u}) {
        SCOPED_TRACE(desktop);
        windows.paintPlainDesktop(desktop);
        auto picture = reader.read(x.root(), area);
        ASSERT_TRUE(picture.has_value());
        ASSERT_TRUE(test::isNear(colourAt(*picture, 200, 100), 0x00FF00)) << "the picture shows the window";
        filter->apply(*picture, area);
        for (const auto& [px, py] : {std::pair{101, 51}, std::pair{200, 100}, std::pair{298, 148}, std::pair{20, 20}})
            EXPECT_TRUE(test::isNear(colourAt(*picture, px, py), desktop))
                << "at " << px << "," << py << " 0x" << std::hex << colourAt(*picture, px, py);
        windows.sync();
        EXPECT_EQ(topLevels(x), before) << "no window of the filter's is left";
    }
}

} // namespace
} // namespace pal
