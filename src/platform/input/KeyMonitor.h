#pragma once
// Every key press of the desktop session, observed (never intercepted) on a thread of its own.
// The callback runs on that thread.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <string>

namespace pal {

struct KeyPress {
    std::uint32_t keycode = 0; // the X server's key code
    std::uint32_t keysym = 0; // the key's own symbol, without modifiers ("a" for the A key)
    std::string text; // what the key types with only Shift applied ("$" for Shift+4); empty for keys that type nothing
    std::int64_t modifiers = 0; // Super 1, Alt 2, Ctrl 4, Shift 8
    bool isRepeat = false; // pressed again while still held
    std::int64_t timeNs = 0; // when the key went down (CLOCK_MONOTONIC), however late it was read; 0 unknown
};

// A key with exactly these modifiers held, in the terms of KeyPress.
struct KeyCombination {
    std::uint32_t keysym = 0;
    std::int64_t modifiers = 0;
    bool matches(const KeyPress& press) const { return press.keysym == keysym && press.modifiers == modifiers; }
    bool operator==(const KeyCombination&) const = default;
};

class KeyMonitor {
public:
    virtual ~KeyMonitor() = default; // stops observing before it returns
};

// Observes raw key presses of the whole X display through the input extension, with the key map
// the server has when observing starts.
std::expected<std::unique_ptr<KeyMonitor>, std::string> startX11KeyMonitor(std::function<void(const KeyPress&)> onKeyPress,
                                                                             const char* display = nullptr);

} // namespace pal
