#pragma once
// Synthetic pointer and key input for tests on the test run's X server (XTEST), as a person would
// give it. Each call reaches the server before it returns.

#include "platform/capture/X11Connection.h"
#include "platform/input/GlobalKeyGrabs.h"

#include <xcb/xtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pal::test {

class XTestInput {
public:
    XTestInput()
        : m_x(*X11Connection::open())
    {
    }

    const X11Connection& connection() const { return m_x; }

    void movePointer(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    void pressButton(int button = 1) { fake(XCB_BUTTON_PRESS, std::uint8_t(button)); }
    void releaseButton(int button = 1) { fake(XCB_BUTTON_RELEASE, std::uint8_t(button)); }
    void pressKey(std::uint32_t keysym) { fake(XCB_KEY_PRESS, keycode(keysym)); }
    void releaseKey(std::uint32_t keysym) { fake(XCB_KEY_RELEASE, keycode(keysym)); }
    void tapKey(std::uint32_t keysym)
    {
        pressKey(keysym);
        releaseKey(keysym);
    }
    // The key at a place of the keyboard, whatever the layout in use types with it.
    void tapKeycode(std::uint8_t keycode)
    {
        fake(XCB_KEY_PRESS, keycode);
        fake(XCB_KEY_RELEASE, keycode);
    }

    // The server's key code that types the symbol at its first level or shifted.
    std::uint8_t keycode(std::uint32_t keysym)
    {
        const auto code = keycodeForSymbol(m_x, keysym, 2);
        if (!code)
            throw std::runtime_error("no key types this symbol");
        return *code;
    }

private:
    void fake(std::uint8_t type, std::uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(m_x.get(), type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? m_x.root() : XCB_NONE,
                            std::int16_t(x), std::int16_t(y), 0);
        std::free(xcb_get_input_focus_reply(m_x.get(), xcb_get_input_focus(m_x.get()), nullptr));
    }

    X11Connection m_x;
};

} // namespace pal::test
