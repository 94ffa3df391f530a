#pragma once
// Starting the program when the user logs in: an XDG autostart entry, a desktop file in
// $XDG_CONFIG_HOME/autostart (~/.config/autostart) that desktops read at login.

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace pal {

struct AutostartEntry {
    std::filesystem::path folder; // the autostart folder
    std::string fileName = "app.pallastrome.desktop";
    std::filesystem::path executable; // what the entry starts

    // $XDG_CONFIG_HOME/autostart, or ~/.config/autostart, starting the running program.
    static AutostartEntry standard();
    std::filesystem::path filePath() const { return folder / fileName; }
};

// True when the entry exists and is not switched off (Hidden=true or X-GNOME-Autostart-enabled=false).
bool isAutostartEnabled(const AutostartEntry& entry);

// Writes the entry (atomically) or removes it.
std::expected<void, std::error_code> setAutostartEnabled(const AutostartEntry& entry, bool enabled);

// The desktop file's text; the executable is quoted for the Exec key as the desktop entry rules ask.
std::string autostartDesktopFile(const std::filesystem::path& executable);

// One argument quoted for an Exec key, then escaped as a desktop-file string value.
std::string execArgument(const std::string& argument);

} // namespace pal
