#include "capture/screen/ScreenTestSupport.h"

#include "platform/capture/FrameTicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pal::test {
namespace {

X11Connection connect()
{
    auto x = X11Connection::open();
    if (!x)
        throw std::runtime_error(x.error());
    return std::move(*x);
}

void roundTrip(const X11Connection& x)
{
    std::free(xcb_get_input_focus_reply(x.get(), xcb_get_input_focus(x.get()), nullptr));
}

} // namespace

ServerWindows::ServerWindows()
    : m_x(connect())
{
}

ServerWindows::~ServerWindows()
{
    for (const auto window : m_windows)
        xcb_destroy_window(m_x.get(), window);
    withdrawWallpaper();
    roundTrip(m_x);
}

xcb_window_t ServerWindows::make(const PixelRect& rect, std::uint32_t rgb, const WindowOptions& options)
{
    xcb_connection_t* c = m_x.get();
    const xcb_window_t window = xcb_generate_id(c);
    const std::uint32_t values[] = {rgb};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, options.parent == XCB_NONE ? m_x.root() : options.parent,
                      std::int16_t(rect.x), std::int16_t(rect.y), std::uint16_t(rect.width), std::uint16_t(rect.height),
                      std::uint16_t(options.borderWidth),
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, m_x.screen()->root_visual, XCB_CW_BACK_PIXEL, values);
    if (options.processID) {
        const auto pid = std::uint32_t(*options.processID);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_x.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &pid);
    }
    if (options.windowType) {
        const xcb_atom_t type = m_x.atom(options.windowType);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_x.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &type);
    }
    xcb_map_window(c, window);
    m_windows.push_back(window);
    sync();
    return window;
}

void ServerWindows::setColour(xcb_window_t window, std::uint32_t rgb)
{
    xcb_change_window_attributes(m_x.get(), window, XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(m_x.get(), 0, window, 0, 0, 0, 0);
    sync();
}

void ServerWindows::resize(xcb_window_t window, int width, int height)
{
    const std::uint32_t size[] = {std::uint32_t(width), std::uint32_t(height)};
    xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    sync();
}

void ServerWindows::move(xcb_window_t window, int x, int y)
{
    const std::uint32_t position[] = {std::uint32_t(x), std::uint32_t(y)};
    xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
    sync();
}

void ServerWindows::raise(xcb_window_t window)
{
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    sync();
}

void ServerWindows::lower(xcb_window_t window)
{
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(m_x.get(), window, XCB_CONFIG_WINDOW_STACK_MODE, &below);
    sync();
}

void ServerWindows::destroy(xcb_window_t window)
{
    xcb_destroy_window(m_x.get(), window);
    std::erase(m_windows, window);
    sync();
}

xcb_window_t ServerWindows::addTopPanel(int height)
{
    const int width = m_x.screen()->width_in_pixels;
    const xcb_window_t panel = make({0, 0, width, height}, 0x202020, WindowOptions::typed("_NET_WM_WINDOW_TYPE_DOCK"));
    const std::uint32_t strut[12] = {0, 0, std::uint32_t(height), 0, 0, 0, 0, 0, 0, std::uint32_t(width - 1), 0, 0};
    xcb_change_property(m_x.get(), XCB_PROP_MODE_REPLACE, panel, m_x.atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL,
                        32, 12, strut);
    sync();
    return panel;
}

void ServerWindows::publishWallpaper(std::uint32_t rgb)
{
    withdrawWallpaper();
    xcb_connection_t* c = m_x.get();
    m_wallpaper = xcb_generate_id(c);
    xcb_create_pixmap(c, m_x.screen()->root_depth, m_wallpaper, m_x.root(), 64, 64);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, m_wallpaper, XCB_GC_FOREGROUND, &rgb);
    const xcb_rectangle_t all{0, 0, 64, 64};
    xcb_poly_fill_rectangle(c, m_wallpaper, gc, 1, &all);
    xcb_free_gc(c, gc);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, m_x.root(), m_x.atom("_XROOTPMAP_ID"), XCB_ATOM_PIXMAP, 32, 1, &m_wallpaper);
    xcb_change_window_attributes(c, m_x.root(), XCB_CW_BACK_PIXMAP, &m_wallpaper);
    xcb_clear_area(c, 0, m_x.root(), 0, 0, 0, 0);
    sync();
}

void ServerWindows::paintPlainDesktop(std::uint32_t rgb)
{
    withdrawWallpaper();
    xcb_connection_t* c = m_x.get();
    xcb_change_window_attributes(c, m_x.root(), XCB_CW_BACK_PIXEL, &rgb);
    xcb_clear_area(c, 0, m_x.root(), 0, 0, 0, 0);
    m_plainDesktop = true;
    sync();
}

void ServerWindows::withdrawWallpaper()
{
    if (m_wallpaper == XCB_NONE && !m_plainDesktop)
        return;
    xcb_connection_t* c = m_x.get();
    if (m_wallpaper != XCB_NONE)
        xcb_delete_property(c, m_x.root(), m_x.atom("_XROOTPMAP_ID"));
    const std::uint32_t none = XCB_NONE; // the root's default background again
    xcb_change_window_attributes(c, m_x.root(), XCB_CW_BACK_PIXMAP, &none);
    xcb_clear_area(c, 0, m_x.root(), 0, 0, 0, 0);
    if (m_wallpaper != XCB_NONE)
        xcb_free_pixmap(c, m_wallpaper);
    m_wallpaper = XCB_NONE;
    m_plainDesktop = false;
    sync();
}

void ServerWindows::sync()
{
    roundTrip(m_x);
}

bool ServerWindows::exists(xcb_window_t window)
{
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(m_x.get(), xcb_get_window_attributes(m_x.get(), window), nullptr));
    return attributes != nullptr;
}

FrameCounterClient::FrameCounterClient(int x, int y, std::chrono::nanoseconds period)
    : m_x(connect())
    , m_left(x)
    , m_top(y)
    , m_period(period)
{
    xcb_connection_t* c = m_x.get();
    m_frame = xcb_generate_id(c);
    // Not the window manager's to place or frame, where there is one: the counter stays where asked.
    const std::uint32_t frameValues[] = {0x808080, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_frame, m_x.root(), std::int16_t(x), std::int16_t(y),
                      std::uint16_t(8 + cellCount * cellPitch), std::uint16_t(8 + cellPitch), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      m_x.screen()->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, frameValues);
    for (int i = 0; i < cellCount; ++i) {
        const xcb_window_t cell = xcb_generate_id(c);
        const std::uint32_t black = 0;
        xcb_create_window(c, XCB_COPY_FROM_PARENT, cell, m_frame, std::int16_t(4 + i * cellPitch), 4, cellSize, cellSize, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_x.screen()->root_visual, XCB_CW_BACK_PIXEL, &black);
        m_cells.push_back(cell);
    }
    xcb_map_subwindows(c, m_frame);
    xcb_map_window(c, m_frame);
    roundTrip(m_x);
}

FrameCounterClient::~FrameCounterClient()
{
    stop();
    xcb_destroy_window(m_x.get(), m_frame);
    roundTrip(m_x);
}

void FrameCounterClient::start()
{
    m_thread = std::thread([this] { run(); });
}

void FrameCounterClient::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<std::pair<int, int>> FrameCounterClient::cellCentres() const
{
    std::vector<std::pair<int, int>> centres;
    for (int i = 0; i < cellCount; ++i)
        centres.emplace_back(m_left + 4 + i * cellPitch + cellSize / 2, m_top + 4 + cellSize / 2);
    return centres;
}

int FrameCounterClient::read(const QImage& image, const std::vector<std::pair<int, int>>& centres, int offsetX, int offsetY)
{
    int value = 0;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        const std::uint32_t colour = colourAt(image, centres[i].first - offsetX, centres[i].second - offsetY, 3);
        if (((colour >> 8) & 0xFF) > 128)
            value |= 1 << i;
    }
    return value;
}

std::pair<int, int> FrameCounterClient::plausibleValues(std::int64_t ns, std::int64_t slackNs) const
{
    const std::scoped_lock guard(m_lock);
    int low = 0;
    int high = 0;
    for (const auto& step : m_steps) {
        if (step.shownNs <= ns)
            low = step.value;
        if (step.sentNs <= ns + slackNs)
            high = step.value;
    }
    return {low, high};
}

void FrameCounterClient::run()
{
    xcb_connection_t* c = m_x.get();
    const std::int64_t start = monotonicNanoseconds();
    for (int value = 1; !m_stopping && value < (1 << cellCount); ++value) {
        const std::int64_t due = start + value * m_period.count();
        while (monotonicNanoseconds() < due && !m_stopping)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (int i = 0; i < cellCount; ++i) {
            const std::uint32_t colour = (value >> i) & 1 ? 0xFFFFFF : 0x000000;
            xcb_change_window_attributes(c, m_cells[std::size_t(i)], XCB_CW_BACK_PIXEL, &colour);
            xcb_clear_area(c, 0, m_cells[std::size_t(i)], 0, 0, 0, 0);
        }
        const std::int64_t sent = monotonicNanoseconds();
        roundTrip(m_x);
        const std::int64_t shown = monotonicNanoseconds();
        const std::scoped_lock guard(m_lock);
        m_steps.push_back({sent, shown, value});
    }
}

QImage grabScreen(const PixelRect& rect)
{
    const X11Connection x = connect();
    const XcbReply<xcb_get_image_reply_t> image(xcb_get_image_reply(
        x.get(),
        xcb_get_image(x.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(), std::int16_t(rect.x), std::int16_t(rect.y),
                      std::uint16_t(rect.width), std::uint16_t(rect.height), ~0u),
        nullptr));
    if (!image)
        throw std::runtime_error("the screen couldn't be read");
    QImage picture(rect.width, rect.height, QImage::Format_RGB32);
    const std::uint8_t* data = xcb_get_image_data(image.get());
    for (int row = 0; row < rect.height; ++row)
        std::memcpy(picture.scanLine(row), data + std::size_t(row) * std::size_t(rect.width) * 4, std::size_t(rect.width) * 4);
    return picture;
}

void forEachFrame(const std::filesystem::path& movie, const std::function<void(const VideoFrame&)>& visit)
{
    auto reader = VideoFrameReader::open(movie);
    ASSERT_TRUE(reader.has_value()) << mediaErrorDescription(reader.error());
    for (;;) {
        auto frame = reader->readNext();
        ASSERT_TRUE(frame.has_value()) << mediaErrorDescription(frame.error());
        if (!*frame)
            return;
        visit(**frame);
    }
}

CounterRun followCounter(const std::filesystem::path& movie, const std::vector<std::pair<int, int>>& centres, int offsetX,
                         int offsetY)
{
    CounterRun run;
    forEachFrame(movie, [&](const VideoFrame& frame) {
        run.frames.push_back({frame.time.seconds(), FrameCounterClient::read(frame.image, centres, offsetX, offsetY)});
    });
    return run;
}

std::uint32_t colourAt(const QImage& image, int x, int y, int radius)
{
    int red = 0;
    int green = 0;
    int blue = 0;
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const int px = std::clamp(x + dx, 0, image.width() - 1);
            const int py = std::clamp(y + dy, 0, image.height() - 1);
            const QRgb pixel = image.pixel(px, py);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
            ++count;
        }
    return std::uint32_t(red / count) << 16 | std::uint32_t(green / count) << 8 | std::uint32_t(blue / count);
}

bool isNear(std::uint32_t colour, std::uint32_t expected, int tolerance)
{
    for (const int shift : {0, 8, 16})
        if (std::abs(int((colour >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

} // namespace pal::test
