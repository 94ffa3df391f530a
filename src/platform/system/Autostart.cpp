#include "platform/system/Autostart.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStandardPaths>

#include <fstream>
#include <sstream>

namespace pal {

AutostartEntry AutostartEntry::standard()
{
    AutostartEntry entry;
    entry.folder = std::filesystem::path(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString()) /
                   "autostart";
    entry.executable = QCoreApplication::applicationFilePath().toStdString();
    return entry;
}

std::string execArgument(const std::string& argument)
{
    constexpr std::string_view reserved = " \t\n\"'\\><~|&;$*?#()`";
    const bool needsQuotes = argument.empty() || argument.find_first_of(reserved) != std::string::npos;
    std::string quoted;
    if (needsQuotes) {
        quoted += '"';
        for (const char c : argument) {
            if (c == '"' || c == '`' || c == '$' || c == '\\')
                quoted += '\\';
            quoted += c;
        }
        quoted += '"';
    } else {
        quoted = argument;
    }
    // The value is a desktop-file string, whose own escape is the backslash; a field code needs "%%".
    std::string value;
    for (const char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else
            value += c;
    }
    return value;
}

std::string autostartDesktopFile(const std::filesystem::path& executable)
{
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Pallastrome\n"
         << "Comment=Screen recorder and video editor\n"
         << "Exec=" << execArgument(executable.string()) << "\n"
         << "Icon=app.pallastrome\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

bool isAutostartEnabled(const AutostartEntry& entry)
{
    std::ifstream file(entry.filePath());
    if (!file)
        return false;
    std::string line;
    bool inEntry = false;
    while (std::getline(file, line)) {
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (inEntry && (line == "Hidden=true" || line == "X-GNOME-Autostart-enabled=false"))
            return false;
    }
    return true;
}

std::expected<void, std::error_code> setAutostartEnabled(const AutostartEntry& entry, bool enabled)
{
    std::error_code error;
    if (!enabled) {
        std::filesystem::remove(entry.filePath(), error);
        if (error)
            return std::unexpected(error);
        return {};
    }
    std::filesystem::create_directories(entry.folder, error);
    if (error)
        return std::unexpected(error);
    QSaveFile file(QString::fromStdString(entry.filePath().string()));
    const auto text = autostartDesktopFile(entry.executable);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
        !file.commit())
        return std::unexpected(std::make_error_code(std::errc::permission_denied));
    return {};
}

} // namespace pal
