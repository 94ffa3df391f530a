#pragma once
// Things to record on the test run's X server, and ways to look at what was recorded.
//
// The windows here are painted by the server itself (a background colour), so they show right
// however they are covered, uncovered or redirected, without a client that answers exposures.

#include "platform/capture/X11Connection.h"
#include "platform/capture/X11ScreenContent.h"
#include "platform/media/VideoFrameReader.h"

#include <QImage>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace pal::test {

struct WindowOptions {
    std::optional<int> processID;     // _NET_WM_PID
    const char* windowType = nullptr; // e.g. "_NET_WM_WINDOW_TYPE_DESKTOP"
    xcb_window_t parent = XCB_NONE;   // the root when none
    int borderWidth = 0;

    static WindowOptions inside(xcb_window_t parent) { return {std::nullopt, nullptr, parent}; }
    static WindowOptions ownedBy(int processID) { return {processID, nullptr, XCB_NONE}; }
    static WindowOptions typed(const char* windowType) { return {std::nullopt, windowType, XCB_NONE}; }
};

class ServerWindows {
public:
    ServerWindows();
    // Destroys every window made here and takes back a published wallpaper.
    ~ServerWindows();

    const X11Connection& x() const { return m_x; }

    // Mapped, on top of its siblings, filled with 0xRRGGBB.
    xcb_window_t make(const PixelRect& rect, std::uint32_t rgb, const WindowOptions& options = {});
    void setColour(xcb_window_t window, std::uint32_t rgb);
    void resize(xcb_window_t window, int width, int height);
    // Asks for the window at (x, y); under a window manager that moves its frame instead.
    void move(xcb_window_t window, int x, int y);
    void raise(xcb_window_t window);
    void lower(xcb_window_t window);
    void destroy(xcb_window_t window);
    // Publishes a solid wallpaper on the root window the way desktops do (_XROOTPMAP_ID).
    void publishWallpaper(std::uint32_t rgb);
    // A plain desktop as xsetroot -solid leaves it: the root's own background colour, nothing published.
    void paintPlainDesktop(std::uint32_t rgb);
    // Takes back a published wallpaper or a plain colour: the root's default background again.
    void withdrawWallpaper();
    // A panel along the top of the screen, `height` tall, as desktops have: a window manager keeps
    // the work area under it.
    xcb_window_t addTopPanel(int height);
    // Waits until the server has done everything asked so far.
    void sync();
    bool exists(xcb_window_t window);

private:
    X11Connection m_x;
    std::vector<xcb_window_t> m_windows;
    xcb_pixmap_t m_wallpaper = XCB_NONE;
    bool m_plainDesktop = false;
};

// A counter shown as ten black-or-white cells in a row, one step per period, on its own thread and
// connection. Every step is logged with the times it was sent and known to be on screen, so a
// recorded frame can be checked against what the screen showed at its time.
class FrameCounterClient {
public:
    static constexpr int cellCount = 10;
    static constexpr int cellSize = 16;
    static constexpr int cellPitch = 24;

    FrameCounterClient(int x, int y, std::chrono::nanoseconds period);
    ~FrameCounterClient();

    void start();
    void stop();
    // The cell centres' positions on the screen.
    std::vector<std::pair<int, int>> cellCentres() const;
    // The counter read from a picture of the screen, offset by where the picture's (0, 0) lies.
    static int read(const QImage& image, const std::vector<std::pair<int, int>>& centres, int offsetX = 0, int offsetY = 0);
    // The range of values the screen may have shown to a picture taken at or shortly after `ns`.
    std::pair<int, int> plausibleValues(std::int64_t ns, std::int64_t slackNs) const;

private:
    struct Step {
        std::int64_t sentNs;
        std::int64_t shownNs;
        int value;
    };
    void run();

    X11Connection m_x;
    int m_left;
    int m_top;
    std::chrono::nanoseconds m_period;
    xcb_window_t m_frame = XCB_NONE;
    std::vector<xcb_window_t> m_cells;
    mutable std::mutex m_lock;
    std::vector<Step> m_steps;
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

// What the root window shows in the rectangle right now, as the server hands it out.
QImage grabScreen(const PixelRect& rect);

// Every frame of a movie in order, handed to `visit` one at a time.
void forEachFrame(const std::filesystem::path& movie, const std::function<void(const VideoFrame&)>& visit);

// A FrameCounterClient's counter as a movie shows it, frame by frame.
struct CounterRun {
    struct Frame {
        double time = 0;
        int shown = 0;
    };
    std::vector<Frame> frames;

    double lastTime() const { return frames.empty() ? 0 : frames.back().time; }
};
CounterRun followCounter(const std::filesystem::path& movie, const std::vector<std::pair<int, int>>& centres,
                         int offsetX = 0, int offsetY = 0);

// The colour at a point as 0xRRGGBB, averaged over the square of the given radius around it.
std::uint32_t colourAt(const QImage& image, int x, int y, int radius = 2);
// Whether two colours differ by at most `tolerance` in each channel.
bool isNear(std::uint32_t colour, std::uint32_t expected, int tolerance = 12);

} // namespace pal::test
