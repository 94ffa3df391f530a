// The file work of the project library: listing the recordings folder, summarizing a package and
// renaming one. Everything here blocks and may run on any thread.

#include "library/ProjectLibraryModel.h"

#include "project/PackagePath.h"
#include "project/ProjectMigration.h"
#include "project/ProjectPackageService.h"
#include "project/ProjectStore.h"
#include "project/RecordingProject.h"
#include "imageops/ParallelRows.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace pal {
namespace fs = std::filesystem;

namespace {

using LibraryError = ProjectLibraryModel::LibraryError;

// A package costs a read and a decode, worth a thread of its own in the scan.
constexpr double scanWorkPerPackage = 1e6;

Timestamp timestampOf(const struct statx_timestamp& stamp)
{
    return Timestamp(std::chrono::duration_cast<Timestamp::duration>(std::chrono::seconds(stamp.tv_sec)
                                                                      + std::chrono::nanoseconds(stamp.tv_nsec)));
}

struct ItemDates {
    std::optional<Timestamp> created;
    std::optional<Timestamp> modified;
};

// Dates of the item itself (a link is not followed); none when the file system gives none.
ItemDates datesOf(const fs::path& path)
{
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_MTIME | STATX_BTIME, &info) != 0)
        return {};
    ItemDates dates;
    if (info.stx_mask & STATX_BTIME)
        dates.created = timestampOf(info.stx_btime);
    if (info.stx_mask & STATX_MTIME)
        dates.modified = timestampOf(info.stx_mtime);
    return dates;
}

bool existsItself(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A media file the project names, when it lies inside the package and is a regular file there.
std::optional<fs::path> packageFile(const fs::path& package, const std::optional<std::string>& name)
{
    return name ? resolvePackageFile(package, *name) : std::nullopt;
}

// Names that every file system would take but that would hurt: a leading dot hides the package
// from the next scan, and control characters can't be typed back.
bool isAcceptableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')))
        return false;
    if (name.startsWith(QLatin1Char('.')))
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

std::string errnoText(int error) { return std::strerror(error); }

// A name the file system refuses for its length is the user's to shorten, not a matter of rights.
LibraryError renameFailure(int error)
{
    if (error == ENAMETOOLONG)
        return LibraryError{LibraryError::Kind::nameTooLong, {}};
    return LibraryError{LibraryError::Kind::renameFailed, errnoText(error)};
}

// Claims `to` exclusively, then moves `from` onto it: the move can't land on anything another
// process put there.
std::expected<void, LibraryError> moveExclusively(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    const int error = errno;
    if (error == EEXIST || error == ENOTEMPTY)
        return std::unexpected(LibraryError{LibraryError::Kind::nameAlreadyExists, {}});
    if (error != EINVAL && error != ENOSYS)
        return std::unexpected(renameFailure(error));

    // The file system can't refuse to replace: hold the name with an empty folder of our own,
    // which a rename of a folder may replace.
    if (::mkdir(to.c_str(), 0700) != 0) {
        const int claimError = errno;
        if (claimError == EEXIST)
            return std::unexpected(LibraryError{LibraryError::Kind::nameAlreadyExists, {}});
        return std::unexpected(renameFailure(claimError));
    }
    if (::rename(from.c_str(), to.c_str()) != 0) {
        const int moveError = errno;
        ::rmdir(to.c_str());
        return std::unexpected(renameFailure(moveError));
    }
    return {};
}

} // namespace

std::optional<ProjectSummary> ProjectLibraryModel::summary(const fs::path& entry)
{
    if (!ProjectPackageService::hasPackageExtension(entry))
        return std::nullopt;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(entry, ec)) || ec)
        return std::nullopt;

    const ItemDates folderDates = datesOf(entry);
    const ItemDates projectFileDates = datesOf(entry / ProjectPackageService::projectFileName);

    ProjectSummary summary;
    summary.id = entry;
    summary.packageURL = entry;
    summary.name = QFile::decodeName(QByteArray::fromStdString(entry.stem().string()));
    const Timestamp fallbackCreated = folderDates.created.value_or(distantPast);
    summary.createdAt = fallbackCreated;
    summary.modifiedAt = projectFileDates.modified.value_or(folderDates.modified.value_or(fallbackCreated));

    std::optional<RecordingProject> project;
    // Read as the editor reads it: a link out of the package shows nothing of what it points at.
    if (const auto bytes = readPackageFile(entry, ProjectPackageService::projectFileName, ProjectStore::documentByteLimit))
        if (auto decoded = ProjectMigration::decode(*bytes))
            project = std::move(*decoded);
    if (!project) {
        summary.hasRecoveryManifest = existsItself(entry / ProjectStore::recoveryFileName);
        return summary;
    }

    summary.createdAt = project->createdAt;
    const double length = project->trimRange.end - project->trimRange.start;
    summary.duration = length >= 0 ? length : 0.0; // NaN fails the comparison too
    summary.width = project->source.width;
    summary.height = project->source.height;
    summary.fps = project->source.fps;
    summary.screenURL = packageFile(entry, project->media.screen);
    summary.thumbnailURL = packageFile(entry, project->media.thumbnail);
    summary.thumbnailTime = project->trimRange.start;
    summary.availability = summary.screenURL ? ProjectAvailability::ready : ProjectAvailability::unavailable;
    summary.recoveryInfo = project->recoveryInfo;
    summary.hasRecoveryManifest = false;
    return summary;
}

std::expected<std::vector<ProjectSummary>, std::error_code> ProjectLibraryModel::scan(const fs::path& directory)
{
    std::error_code ec;
    fs::create_directories(directory, ec);
    if (ec)
        return std::unexpected(ec);

    std::vector<fs::path> entries;
    fs::directory_iterator it(directory, ec);
    if (ec)
        return std::unexpected(ec);
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            return std::unexpected(ec);
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.')
            entries.push_back(it->path());
    }

    std::vector<std::optional<ProjectSummary>> summaries(entries.size());
    imageops::parallelFor(int(entries.size()), scanWorkPerPackage, [&](int begin, int end) {
        for (int index = begin; index < end; ++index)
            summaries[std::size_t(index)] = summary(entries[std::size_t(index)]);
    });

    std::vector<ProjectSummary> projects;
    projects.reserve(summaries.size());
    for (auto& item : summaries)
        if (item)
            projects.push_back(std::move(*item));
    std::stable_sort(projects.begin(), projects.end(),
                     [](const ProjectSummary& a, const ProjectSummary& b) { return a.modifiedAt > b.modifiedAt; });
    return projects;
}

std::expected<fs::path, LibraryError> ProjectLibraryModel::destinationURL(const fs::path& package,
                                                                          const QString& typedName)
{
    QString name = typedName.trimmed();
    const fs::path asPath(QFile::encodeName(name).toStdString());
    if (ProjectPackageService::hasPackageExtension(asPath))
        name = QFile::decodeName(QByteArray::fromStdString(asPath.filename().stem().string())).trimmed();
    if (!isAcceptableName(name))
        return std::unexpected(LibraryError{LibraryError::Kind::invalidName, {}});
    return package.parent_path() / (QFile::encodeName(name).toStdString() + "." + std::string(packageExtension));
}

std::expected<fs::path, LibraryError> ProjectLibraryModel::renamePackageNow(const fs::path& package,
                                                                            const QString& typedName)
{
    auto destination = destinationURL(package, typedName);
    if (!destination || *destination == package)
        return destination;
    if (auto moved = moveExclusively(package, *destination); !moved)
        return std::unexpected(moved.error());
    return destination;
}

} // namespace pal
