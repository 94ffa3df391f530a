#pragma once
// Makes the desktop know this program when it wasn't installed: its menu entry (running this very
// executable), the project package's file type and the icon go to the user's data folder, and the
// desktop's caches are refreshed, so that a package opens from the file manager. An installed copy
// (an entry in one of the system data folders) is left to the installation.
#include <QString>

#include <expected>
#include <filesystem>
#include <vector>

namespace pal {

struct DesktopRegistrationPlaces {
    std::filesystem::path userDataFolder;                 // $XDG_DATA_HOME
    std::vector<std::filesystem::path> systemDataFolders; // $XDG_DATA_DIRS
    std::filesystem::path executable;
    // This user's places and this process's executable.
    static DesktopRegistrationPlaces current();
};

enum class DesktopRegistrationResult {
    installedSystemWide, // an installed entry serves: nothing written
    unchanged,           // the user's files already say the same
    registered,          // files written and caches refreshed
};

// The Exec value that runs `executable` with the files given: quoted and escaped as desktop entries
// require; an error for a path that an entry can't hold (a line break or a non-UTF-8 name).
std::expected<QString, QString> desktopExecLine(const std::filesystem::path& executable);

// The desktop entry that starts `executable`, from the packaged entry's text.
std::expected<QString, QString> userDesktopEntry(const QString& packagedEntry, const std::filesystem::path& executable);

std::expected<DesktopRegistrationResult, QString> registerDesktopIntegration(const DesktopRegistrationPlaces& places);

} // namespace pal
