#include "capture/sources/CaptureSourceProvider.h"
#include "platform/capture/X11Connection.h"
#include "platform/system/ProcessIdentity.h"

#include <QString>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace pal {
namespace {

constexpr int ownPid = 4242;

WindowSnapshot window(std::uint32_t id, std::string app, PixelRect frame)
{
    WindowSnapshot w;
    w.id = id;
    w.title = "Window " + std::to_string(id);
    w.className = app;
    w.executableName = app + "-bin";
    w.processID = 1000 + int(id);
    w.frame = frame;
    w.viewable = true;
    return w;
}

TEST(CaptureSourceProvider, NamesDisplaysByPositionAndSizeInPoints)
{
    ScreenContentSnapshot content;
    content.monitors = {{"DP-1", true, {0, 0, 800, 600}}, {"HDMI-2", false, {800, 0, 640, 480}}};
    auto lists = CaptureSourceProvider::sourcesFrom(content, ownPid);
    ASSERT_EQ(lists.displays.size(), 2u);
    EXPECT_EQ(lists.displays[0].displayName, "Display 1 (800\u00D7600)");
    EXPECT_EQ(lists.displays[1].displayName, "Display 2 (640\u00D7480)");
    EXPECT_EQ(lists.displays[0].id, displayIdentifier("DP-1"));
    EXPECT_NE(lists.displays[0].id, lists.displays[1].id);
    EXPECT_EQ(lists.displayBounds.at(lists.displays[1].id), (SourceRect{800, 0, 640, 480}));

    content.devicePixelRatio = 2.0;
    lists = CaptureSourceProvider::sourcesFrom(content, ownPid);
    EXPECT_EQ(lists.displays[0].displayName, "Display 1 (400\u00D7300)");
    EXPECT_EQ(lists.displayBounds.at(lists.displays[1].id), (SourceRect{400, 0, 320, 240}));
    // The id is the same on every launch: FNV-1a of the monitor's name.
    EXPECT_EQ(displayIdentifier(""), 2166136261u);
    EXPECT_EQ(displayIdentifier("a"), 0xe40c292cu);
}

TEST(CaptureSourceProvider, OffersOrdinaryWindowsOfOtherApplicationsThatAreLargeEnough)
{
    struct Case {
        const char* what;
        std::function<void(WindowSnapshot&)> change;
        double ratio;
        bool offered;
    };
    const std::vector<Case> cases = {
        {"exactly 100 by 100", [](WindowSnapshot&) {}, 1.0, true},
        {"99 wide", [](WindowSnapshot& w) { w.frame.width = 99; }, 1.0, false},
        {"99 high", [](WindowSnapshot& w) { w.frame.height = 99; }, 1.0, false},
        {"199 px at ratio 2 is 99.5 points", [](WindowSnapshot& w) { w.frame = {0, 0, 199, 400}; }, 2.0, false},
        {"200 px at ratio 2", [](WindowSnapshot& w) { w.frame = {0, 0, 200, 200}; }, 2.0, true},
        {"not mapped", [](WindowSnapshot& w) { w.viewable = false; }, 1.0, false},
        {"minimised", [](WindowSnapshot& w) { w.hidden = true; }, 1.0, false},
        {"override-redirect", [](WindowSnapshot& w) { w.overrideRedirect = true; }, 1.0, false},
        {"a dock", [](WindowSnapshot& w) { w.types = {"DOCK"}; }, 1.0, false},
        {"the desktop", [](WindowSnapshot& w) { w.types = {"DESKTOP"}; }, 1.0, false},
        {"a notification", [](WindowSnapshot& w) { w.types = {"NOTIFICATION", "NORMAL"}; }, 1.0, false},
        {"a dialog", [](WindowSnapshot& w) { w.types = {"DIALOG"}; }, 1.0, true},
        {"ours", [](WindowSnapshot& w) { w.processID = ownPid; }, 1.0, false},
        {"no application at all", [](WindowSnapshot& w) { w.className.reset(); w.executableName.reset(); }, 1.0, false},
        {"only an executable", [](WindowSnapshot& w) { w.className.reset(); }, 1.0, true},
    };
    for (const auto& c : cases) {
        auto w = window(1, "Editor", {0, 0, 100, 100});
        c.change(w);
        EXPECT_EQ(CaptureSourceProvider::isRecordableWindow(w, ownPid, c.ratio), c.offered) << c.what;
    }
}

TEST(CaptureSourceProvider, UntitledWindowsTakeTheApplicationNameAndTheListIsSortedStablyIgnoringCase)
{
    ScreenContentSnapshot content;
    content.monitors = {{"screen", true, {0, 0, 1920, 1080}}};
    content.windows = {window(1, "b", {0, 0, 300, 300}), window(2, "A", {0, 0, 300, 300}), window(3, "c", {0, 0, 300, 300}),
                       window(4, "A", {10, 10, 300, 300}), window(5, "A", {20, 20, 300, 300})};
    content.windows[3].title = "";
    content.windows[4].title.reset();
    const auto lists = CaptureSourceProvider::sourcesFrom(content, ownPid);
    std::vector<std::uint32_t> order;
    for (const auto& w : lists.windows)
        order.push_back(w.id);
    EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 4, 5, 1, 3}));
    EXPECT_EQ(lists.windows[1].title, "A");
    EXPECT_EQ(lists.windows[2].title, "A");
    EXPECT_EQ(lists.windows[0].applicationBundleIdentifier, "A-bin");
    EXPECT_EQ(lists.windows[0].frame, (SourceRect{0, 0, 300, 300}));
}

TEST(CaptureSourceProvider, AFailedQueryIsAMissingPermission)
{
    CaptureSourceProvider provider([] { return std::expected<ScreenContentSnapshot, std::string>(std::unexpected("no server")); }, ownPid);
    EXPECT_EQ(provider.loadSources(), std::unexpected(CaptureSourceProviderError::screenRecordingPermissionDenied));
    const std::string display = qEnvironmentVariable("DISPLAY").toStdString();
    ::setenv("DISPLAY", ":31999", 1);
    EXPECT_EQ(CaptureSourceProvider().loadSources(), std::unexpected(CaptureSourceProviderError::screenRecordingPermissionDenied));
    ::setenv("DISPLAY", display.c_str(), 1);
}

// Real windows on the test run's X server.
class X11Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto opened = X11Connection::open();
        ASSERT_TRUE(opened.has_value()) << opened.error();
        x.emplace(std::move(*opened));
        // A process of another program that "owns" the other application's windows.
        other = ::fork();
        if (other == 0) {
            ::execlp("sleep", "sleep", "60", nullptr);
            ::_exit(127);
        }
        // Until the child has run exec it is still this test program.
        for (int i = 0; i < 500 && executableName(other) != "sleep"; ++i)
            ::usleep(10'000);
    }
    void TearDown() override
    {
        if (!x)
            return;
        for (auto id : created)
            xcb_destroy_window(x->get(), id);
        xcb_flush(x->get());
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
    }

    xcb_window_t make(int width, int height, std::optional<int> pid, const char* title, bool overrideRedirect = false,
                      const char* type = nullptr)
    {
        const auto id = xcb_generate_id(x->get());
        const std::uint32_t values[] = {x->screen()->black_pixel, overrideRedirect ? 1u : 0u};
        xcb_create_window(x->get(), XCB_COPY_FROM_PARENT, id, x->root(), 10, 10, std::uint16_t(width),
                          std::uint16_t(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, x->screen()->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        if (title)
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, id, x->atom("_NET_WM_NAME"), x->atom("UTF8_STRING"), 8,
                                std::uint32_t(std::strlen(title)), title);
        const char wmClass[] = "helper\0HelperApp";
        xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass, wmClass);
        if (pid) {
            const std::uint32_t value = std::uint32_t(*pid);
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, id, x->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
        }
        if (type) {
            const auto atom = x->atom(type);
            xcb_change_property(x->get(), XCB_PROP_MODE_REPLACE, id, x->atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &atom);
        }
        xcb_map_window(x->get(), id);
        created.push_back(id);
        return id;
    }

    std::optional<X11Connection> x;
    pid_t other = -1;
    std::vector<xcb_window_t> created;
};

TEST_F(X11Windows, ListsTheDisplayAndOnlyTheWindowsThatCanBeRecorded)
{
    const auto big = make(100, 100, other, "Big");
    make(99, 100, other, "Narrow");
    make(300, 300, other, "Popup", true);
    make(300, 300, other, "Panel", false, "_NET_WM_WINDOW_TYPE_DOCK");
    make(300, 300, ::getpid(), "Ours");
    const auto untitled = make(300, 300, other, nullptr);
    std::free(xcb_get_input_focus_reply(x->get(), xcb_get_input_focus(x->get()), nullptr));

    const auto lists = CaptureSourceProvider(1.0, ::getpid()).loadSources();
    ASSERT_TRUE(lists.has_value());
    ASSERT_FALSE(lists->displays.empty());
    EXPECT_EQ(lists->displays[0].displayName, "Display 1 (1920\u00D71080)");

    std::vector<WindowSource> ours;
    for (const auto& w : lists->windows)
        if (std::ranges::find(created, w.id) != created.end())
            ours.push_back(w);
    ASSERT_EQ(ours.size(), 2u);
    // Top-most first within one application: the untitled window was mapped last.
    EXPECT_EQ(ours[0].id, untitled);
    EXPECT_EQ(ours[0].title, "HelperApp");
    EXPECT_EQ(ours[1].id, big);
    EXPECT_EQ(ours[1].title, "Big");
    EXPECT_EQ(ours[1].applicationName, "HelperApp");
    EXPECT_EQ(ours[1].applicationBundleIdentifier, "sleep");
    EXPECT_EQ(ours[1].frame, (SourceRect{10, 10, 100, 100}));
}

} // namespace
} // namespace pal
