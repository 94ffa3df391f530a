// A window without the desktop's title bar is moved by its top strip, and a click there leaves it
// where it is. Under openbox, which follows the pointer once asked to move a window until the button
// comes up: asked at a press that is over by then, it would follow the pointer until the next click.
#include "appstate/WindowChrome.h"
#include "support/EventLoopWait.h"
#include "support/XTestInput.h"

#include <QEvent>
#include <QWindow>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace pal {
namespace {

using testing::waitFor;

xcb_atom_t atom(xcb_connection_t* x, const char* name)
{
    auto* reply = xcb_intern_atom_reply(x, xcb_intern_atom(x, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply ? reply->atom : XCB_ATOM_NONE;
    std::free(reply);
    return value;
}

// The window's top left on the screen, as the X server has it.
QPoint screenPosition(xcb_connection_t* x, xcb_window_t window, xcb_window_t root)
{
    auto* reply = xcb_translate_coordinates_reply(x, xcb_translate_coordinates(x, window, root, 0, 0), nullptr);
    const QPoint at = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
    std::free(reply);
    return at;
}

// Returns once the window manager has handled everything sent to it before: it has answered a
// request (to flip whether pagers list the window) that came after.
class WindowManagerSync {
public:
    WindowManagerSync(xcb_connection_t* x, xcb_window_t window, xcb_window_t root)
        : m_x(x)
        , m_window(window)
        , m_root(root)
        , m_state(atom(x, "_NET_WM_STATE"))
        , m_flag(atom(x, "_NET_WM_STATE_SKIP_PAGER"))
    {
    }

    bool operator()()
    {
        m_wanted = !m_wanted;
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = m_state;
        message.data.data32[0] = m_wanted ? 1 : 0; // add or remove
        message.data.data32[1] = m_flag;
        message.data.data32[3] = 1;
        xcb_send_event(m_x, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(m_x);
        return waitFor([&] { return hasFlag() == m_wanted; });
    }

private:
    bool hasFlag() const
    {
        auto* reply = xcb_get_property_reply(
            m_x, xcb_get_property(m_x, 0, m_window, m_state, XCB_ATOM_ATOM, 0, 32), nullptr);
        bool found = false;
        if (reply) {
            const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            for (int i = 0; i < xcb_get_property_value_length(reply) / 4; ++i)
                found = found || atoms[i] == m_flag;
        }
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_x;
    xcb_window_t m_window;
    xcb_window_t m_root;
    xcb_atom_t m_state;
    xcb_atom_t m_flag;
    bool m_wanted = false;
};

// Counts the button releases that reached a widget.
struct ReleaseCounter : QObject {
    int releases = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        releases += event->type() == QEvent::MouseButtonRelease ? 1 : 0;
        return false;
    }
};

TEST(WindowDrag, AClickOnTheStripLeavesTheWindowWhereItIs)
{
    QWidget window;
    window.setWindowFlag(Qt::FramelessWindowHint);
    window.setGeometry(200, 200, 600, 300);
    WindowTitleBar bar(&window);
    ReleaseCounter counter;
    window.installEventFilter(&counter);
    window.show();
    ASSERT_TRUE(waitFor([&] { return window.isVisible() && window.windowHandle()->isExposed(); }));

    test::XTestInput input;
    xcb_connection_t* x = input.connection().get();
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = input.connection().root();
    WindowManagerSync windowManager(x, id, root);
    ASSERT_TRUE(windowManager());
    const QPoint placed = screenPosition(x, id, root);

    // A click as quick as a touchpad tap, then the pointer goes on without a button.
    const QPoint strip = placed + QPoint(100, 20);
    input.movePointer(strip.x(), strip.y());
    input.pressButton();
    input.releaseButton();
    ASSERT_TRUE(waitFor([&] { return counter.releases == 1; }));
    for (int step = 1; step <= 5; ++step)
        input.movePointer(strip.x() + step * 30, strip.y() + step * 20);
    ASSERT_TRUE(windowManager());
    EXPECT_EQ(screenPosition(x, id, root), placed);
}

} // namespace
} // namespace pal
