#pragma once
// Shows an item selected in the desktop's file manager. Asks the file manager over the session
// bus (org.freedesktop.FileManager1.ShowItems), running or started by the bus for the call; where
// there is none, opens the folder holding the item. Nothing is reported back: the file manager may
// show it or not.

#include <filesystem>

namespace pal {

// Main thread. Does not wait for the file manager.
void revealInFileManager(const std::filesystem::path& item);

} // namespace pal
