#pragma once
// One connection to the X server, closed when the owner goes. Each thread that talks to the server
// (enumeration, capture, trackers) opens its own, so no request ever waits behind another thread's.

#include <xcb/xcb.h>

#include <cstdlib>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace pal {

class X11Connection {
public:
    // nullptr opens $DISPLAY. Fails with a readable reason when no server answers.
    static std::expected<X11Connection, std::string> open(const char* display = nullptr);

    xcb_connection_t* get() const { return m_connection.get(); }
    xcb_screen_t* screen() const { return m_screen; }
    xcb_window_t root() const { return m_screen->root; }
    // The number of the screen `screen()` is (the ".n" of the display name).
    int screenNumber() const { return m_screenNumber; }

    // The atom of a name, or XCB_ATOM_NONE when the server has none (never creates one).
    xcb_atom_t atom(std::string_view name, bool onlyIfExists = false) const;
    bool hasExtension(std::string_view name) const;

private:
    struct Disconnect {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };
    std::unique_ptr<xcb_connection_t, Disconnect> m_connection;
    xcb_screen_t* m_screen = nullptr;
    int m_screenNumber = 0;
};

// Replies of xcb requests, freed with free().
struct XcbFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

} // namespace pal
