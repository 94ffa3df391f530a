#pragma once
// What the keyboard badge in a frame says of a press: its modifiers as this desktop names their keys,
// then the key ("Ctrl+Shift+4"). Hiding goes by the press's signature (KeyboardShortcutOverlay.h),
// which project files store.

#include "project/KeyboardEvent.h"

#include <string>

namespace pal {

std::string keyboardLabel(const KeyboardEvent& event);

// The members of the set in the order of the badge's symbols (control, option, shift, command), as
// Ctrl, Alt, Shift and Super, each followed by "+".
std::string modifierNames(RecordedKeyModifiers set);

} // namespace pal
