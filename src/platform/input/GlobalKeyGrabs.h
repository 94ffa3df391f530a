#pragma once
// Key combinations that reach this program wherever the focus is: X11 passive key grabs on the
// root window. A combination is grabbed with every variant of the lock modifiers (Caps Lock,
// Num Lock), so it works whatever locks are on. Main thread: the owner watches fd() and calls
// takePressed() when it is readable.

#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pal {

class X11Connection;

// The server's key code of the key that types keysym at one of its first `levels` levels (1: unshifted only).
std::optional<std::uint8_t> keycodeForSymbol(const X11Connection& x, std::uint32_t keysym, int levels = 1);

// X modifier masks of a combination.
struct KeyGrabModifiers {
    static constexpr std::uint16_t shift = 1;
    static constexpr std::uint16_t control = 4; // Ctrl
    static constexpr std::uint16_t alt = 8; // Mod1
    static constexpr std::uint16_t super = 64; // Mod4
};

enum class KeyGrabError {
    noSuchKey, // the keyboard has no key for the symbol
    taken, // another client holds the combination
};

class GlobalKeyGrabs {
public:
    static std::expected<std::unique_ptr<GlobalKeyGrabs>, std::string> open(const char* display = nullptr);
    ~GlobalKeyGrabs();

    // Grabs keysym with the modifiers under id (an id already in use is released first). On failure
    // nothing of this id stays grabbed.
    std::expected<void, KeyGrabError> grab(int id, std::uint32_t keysym, std::uint16_t modifiers);
    // Returns once the server has let the combination go, so any client may grab it next.
    void release(int id);

    int fd() const;
    // The ids whose combination was pressed since the last call, in order. A key held down counts
    // once: the server's auto-repeat is left out.
    std::vector<int> takePressed();

private:
    GlobalKeyGrabs();
    void waitForServer();
    struct Grab {
        std::uint8_t keycode = 0;
        std::uint16_t modifiers = 0;
    };
    std::unique_ptr<X11Connection> m_x;
    std::map<int, Grab> m_grabs;
    std::map<std::uint8_t, std::uint32_t> m_lastRelease; // keycode → time of its last release
};

} // namespace pal
