#include "platform/system/XdgFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace pal {

std::optional<std::filesystem::path> videosFolder()
{
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::MoviesLocation);
    if (folders.isEmpty() || folders.first().isEmpty())
        return std::nullopt;
    return std::filesystem::path(folders.first().toStdString());
}

std::filesystem::path homeFolder()
{
    return std::filesystem::path(QDir::homePath().toStdString());
}

} // namespace pal
