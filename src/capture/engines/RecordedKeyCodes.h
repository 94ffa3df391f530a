#pragma once
// The key codes stored with recorded key presses: the same numbers on every computer for the same
// key of a US (ANSI) keyboard, so that labels and key sounds read them alike. Keys without a place
// in that table are stored as 1000 + the X server's key code.

#include <cstdint>

namespace pal {

inline constexpr std::int64_t unmappedKeyCodeBase = 1000;

// keysym: the key's own symbol without modifiers; x11Keycode: the server's code for the key.
std::int64_t recordedKeyCode(std::uint32_t keysym, std::uint32_t x11Keycode);

} // namespace pal
