#include "export/QuickExportStaging.h"

#include "project/Uuid.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <algorithm>
#include <optional>
#include <utility>

namespace pal {
namespace {

struct Entry {
    std::filesystem::path path;
    std::optional<std::filesystem::file_time_type> modified;
};

std::optional<std::vector<Entry>> entries()
{
    auto folder = quickExportsDirectory();
    if (!folder)
        return std::nullopt;
    std::error_code error;
    std::filesystem::directory_iterator it(*folder, error);
    if (error)
        return std::nullopt;
    std::vector<Entry> found;
    for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
        if (error)
            return std::nullopt;
        const std::filesystem::path& path = it->path();
        if (path.filename().string().starts_with('.'))
            continue;
        std::error_code dateError;
        const auto modified = std::filesystem::last_write_time(path, dateError);
        found.push_back({path, dateError ? std::nullopt : std::optional(modified)});
    }
    return found;
}

} // namespace

std::expected<std::filesystem::path, std::error_code> quickExportsDirectory()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return std::unexpected(std::make_error_code(std::errc::no_such_file_or_directory));
    QString identifier = QGuiApplication::desktopFileName();
    if (identifier.isEmpty())
        identifier = QStringLiteral("Pallastrome");
    const std::filesystem::path folder =
        std::filesystem::path(cache.toStdString()) / identifier.toStdString() / "QuickExports";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return std::unexpected(error);
    return folder;
}

std::expected<std::filesystem::path, std::error_code> quickExportFileURL(const std::filesystem::path& packageURL,
                                                                         ExportFormat format)
{
    auto folder = quickExportsDirectory();
    if (!folder)
        return std::unexpected(folder.error());
    std::filesystem::path package = packageURL;
    if (!package.has_filename())
        package = package.parent_path();
    const std::string stem = package.stem().string();
    const std::string tag = Uuid::random().toString().substr(0, 8);
    return *folder / (stem + "-" + tag + "." + std::string(rawValue(format)));
}

std::vector<std::filesystem::path> quickExportFiles()
{
    auto found = entries();
    if (!found)
        return {};
    std::ranges::stable_sort(*found, [](const Entry& a, const Entry& b) {
        if (!a.modified || !b.modified)
            return a.modified.has_value() && !b.modified.has_value();
        return *a.modified > *b.modified;
    });
    std::vector<std::filesystem::path> paths;
    paths.reserve(found->size());
    for (Entry& entry : *found)
        paths.push_back(std::move(entry.path));
    return paths;
}

void pruneQuickExports(std::filesystem::file_time_type now)
{
    auto found = entries();
    if (!found)
        return;
    const auto cutoff = now - quickExportRetention;
    for (const Entry& entry : *found) {
        if (!entry.modified || *entry.modified >= cutoff)
            continue;
        std::error_code ignored;
        std::filesystem::remove_all(entry.path, ignored);
    }
}

} // namespace pal
