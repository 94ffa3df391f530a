#include "app/shell/DesktopRegistration.h"

#include "platform/log/AppLog.h"
#include "project/ProjectPackageService.h"
#include "project/AtomicFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace pal {

namespace fs = std::filesystem;

namespace {

constexpr auto entryName = "app.pallastrome.desktop";
constexpr auto mimeName = "app.pallastrome.xml";
constexpr auto packagedMimeName = "app.pallastrome.mime.xml";
constexpr auto iconName = "app.pallastrome.svg";

QByteArray packagedFile(const QString& name)
{
    QFile file(QStringLiteral(":/desktop/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Runs one of the desktop's cache tools when it is there; a missing tool only means a stale cache.
void runTool(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(path, arguments);
    if (!process.waitForFinished(15000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        AppLog::error(LogCategory::app, "%{public}s didn't finish its work: %{public}s",
                      {program.toStdString(), process.readAll().trimmed().toStdString()});
}

// Writes a file when its contents differ; true when it wrote.
std::expected<bool, QString> place(const fs::path& file, const QByteArray& contents)
{
    if (QFile existing(QString::fromStdString(file.string())); existing.open(QIODevice::ReadOnly) && existing.readAll() == contents)
        return false;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (auto written = writeFileAtomically(file, std::string_view(contents.constData(), std::size_t(contents.size())));
        !written)
        return std::unexpected(QStringLiteral("Couldn't write %1: %2")
                                   .arg(QString::fromStdString(file.string()), QString::fromStdString(written.error().message())));
    return true;
}

} // namespace

DesktopRegistrationPlaces DesktopRegistrationPlaces::current()
{
    DesktopRegistrationPlaces places;
    places.userDataFolder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString();
    for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        if (fs::path(folder.toStdString()) != places.userDataFolder)
            places.systemDataFolders.emplace_back(folder.toStdString());
    places.executable = QCoreApplication::applicationFilePath().toStdString();
    return places;
}

std::expected<QString, QString> desktopExecLine(const fs::path& executable)
{
    const std::string& raw = executable.native();
    const QString path = QString::fromUtf8(raw);
    if (path.toUtf8().toStdString() != raw)
        return std::unexpected(QStringLiteral("The program's path isn't valid UTF-8."));
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r')))
        return std::unexpected(QStringLiteral("The program's path holds a line break."));
    // Reserved characters make the argument a quoted one, inside which ", `, $ and \ are escaped.
    static const QString reserved = QStringLiteral(" \t\"'\\><~|&;$*?#()`");
    const bool needsQuotes = std::ranges::any_of(path, [](QChar c) { return reserved.contains(c); });
    QString argument;
    if (needsQuotes) {
        argument = QStringLiteral("\"");
        for (const QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = path;
    }
    // Field codes start with %, and the entry's string values escape backslashes once more.
    argument.replace(QLatin1Char('%'), QStringLiteral("%%"));
    argument.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return argument + QStringLiteral(" %F");
}

std::expected<QString, QString> userDesktopEntry(const QString& packagedEntry, const fs::path& executable)
{
    const auto exec = desktopExecLine(executable);
    if (!exec)
        return std::unexpected(exec.error());
    QStringList lines = packagedEntry.split(QLatin1Char('\n'));
    bool replaced = false;
    for (QString& line : lines) {
        if (line.startsWith(QStringLiteral("Exec="))) {
            line = QStringLiteral("Exec=") + *exec;
            replaced = true;
        } else if (line.startsWith(QStringLiteral("TryExec="))) {
            line.clear();
        }
    }
    if (!replaced)
        return std::unexpected(QStringLiteral("The packaged desktop entry has no Exec line."));
    return lines.join(QLatin1Char('\n'));
}

std::expected<DesktopRegistrationResult, QString> registerDesktopIntegration(const DesktopRegistrationPlaces& places)
{
    std::error_code error;
    for (const auto& folder : places.systemDataFolders)
        if (fs::is_regular_file(folder / "applications" / entryName, error))
            return DesktopRegistrationResult::installedSystemWide;
    if (places.userDataFolder.empty())
        return std::unexpected(QStringLiteral("There is no data folder for this user."));

    const QByteArray packagedEntry = packagedFile(QString::fromUtf8(entryName));
    const QByteArray mime = packagedFile(QString::fromUtf8(packagedMimeName));
    const QByteArray icon = packagedFile(QString::fromUtf8(iconName));
    if (packagedEntry.isEmpty() || mime.isEmpty() || icon.isEmpty())
        return std::unexpected(QStringLiteral("The program's desktop files are missing."));
    const auto entry = userDesktopEntry(QString::fromUtf8(packagedEntry), places.executable);
    if (!entry)
        return std::unexpected(entry.error());

    const fs::path applications = places.userDataFolder / "applications";
    const fs::path mimeFolder = places.userDataFolder / "mime";
    const auto wroteEntry = place(applications / entryName, entry->toUtf8());
    const auto wroteMime = place(mimeFolder / "packages" / mimeName, mime);
    const auto wroteIcon = place(places.userDataFolder / "icons" / "hicolor" / "scalable" / "apps" / iconName, icon);
    for (const auto* wrote : {&wroteEntry, &wroteMime, &wroteIcon})
        if (!*wrote)
            return std::unexpected(wrote->error());
    if (!*wroteEntry && !*wroteMime && !*wroteIcon)
        return DesktopRegistrationResult::unchanged;

    if (*wroteMime)
        runTool(QStringLiteral("update-mime-database"), {QString::fromStdString(mimeFolder.string())});
    if (*wroteEntry) {
        runTool(QStringLiteral("update-desktop-database"), {QString::fromStdString(applications.string())});
        runTool(QStringLiteral("xdg-mime"), {QStringLiteral("default"), QString::fromUtf8(entryName), QString::fromUtf8(ProjectPackageService::projectMimeType.data())});
    }
    return DesktopRegistrationResult::registered;
}

} // namespace pal
