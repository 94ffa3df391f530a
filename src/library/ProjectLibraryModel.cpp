#include "library/ProjectLibraryModel.h"

#include "platform/log/AppLog.h"
#include "platform/system/Paths.h"
#include "project/ProjectPackageService.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace pal {
namespace fs = std::filesystem;

namespace {

using LibraryError = ProjectLibraryModel::LibraryError;
using ScanResult = std::expected<std::vector<ProjectSummary>, std::error_code>;
using RenameResult = std::expected<fs::path, LibraryError>;

struct TrashCounts {
    int moved = 0;
    int failed = 0;
};

// Kept out of the coroutines: GCC 12 destroys temporaries inside a co_await expression twice.
QFuture<ScanResult> scanOnWorker(fs::path folder)
{
    return QtConcurrent::run([folder = std::move(folder)] { return ProjectLibraryModel::scan(folder); });
}

QFuture<RenameResult> renameOnWorker(fs::path package, QString typedName)
{
    return QtConcurrent::run([package = std::move(package), typedName = std::move(typedName)] {
        return ProjectLibraryModel::renamePackageNow(package, typedName);
    });
}

QFuture<TrashCounts> trashOnWorker(std::vector<fs::path> packages)
{
    return QtConcurrent::run([packages = std::move(packages)] {
        TrashCounts counts;
        for (const fs::path& package : packages) {
            if (ProjectPackageService::moveToTrash(package))
                ++counts.moved;
            else
                ++counts.failed;
        }
        return counts;
    });
}

} // namespace

QString ProjectLibraryModel::LibraryError::description() const
{
    switch (kind) {
    case Kind::renameFailed:
        return QStringLiteral("The project couldn't be renamed. Check the folder permissions and try again.");
    case Kind::batchTrashFailed:
        return QStringLiteral("%1 projects were moved to Trash, but %2 couldn't be moved. Check the remaining "
                              "projects and try again.")
            .arg(moved)
            .arg(failed);
    case Kind::invalidName: return QStringLiteral("Enter a name that doesn't contain a slash.");
    case Kind::nameAlreadyExists: return QStringLiteral("A project with that name already exists.");
    case Kind::trashFailed:
        return QStringLiteral("The project couldn't be moved to Trash. Check the folder permissions and try again.");
    case Kind::packageInUse:
        return QStringLiteral("The project is open in the editor. Close it there first, then try again.");
    case Kind::nameTooLong: return QStringLiteral("That name is too long for a file name. Choose a shorter name.");
    }
    return {};
}

ProjectLibraryModel::ProjectLibraryModel(fs::path directory, Services services, QObject* parent)
    : QObject(parent), m_directory(std::move(directory)), m_services(std::move(services))
{
}

void ProjectLibraryModel::updateDirectory(const fs::path& directory)
{
    if (standardizedPath(directory) == standardizedPath(m_directory))
        return;
    m_directory = directory;
    emit directoryChanged();
    setProjects({});
    setErrorMessage(std::nullopt);
}

QCoro::Task<void> ProjectLibraryModel::reload()
{
    if (m_isLoading)
        co_return;
    setLoading(true);
    setErrorMessage(std::nullopt);
    const QPointer<ProjectLibraryModel> self(this);
    const fs::path folder = m_directory;

    if (m_services.recoverInterruptedRecordings) {
        QCoro::Task<void> recovery = m_services.recoverInterruptedRecordings(folder);
        co_await recovery;
        if (!self)
            co_return;
    }

    QFuture<ScanResult> scanning = scanOnWorker(folder);
    ScanResult scanned = co_await scanning;
    if (!self)
        co_return;
    if (scanned) {
        setProjects(std::move(*scanned));
    } else {
        AppLog::error(LogCategory::project, "Failed to scan projects: %{public}s", {scanned.error().message()});
        setErrorMessage(scanFailedMessage);
    }
    setLoading(false);
}

QCoro::Task<std::expected<fs::path, LibraryError>> ProjectLibraryModel::renamePackage(fs::path package,
                                                                                      QString typedName)
{
    QFuture<RenameResult> renaming = renameOnWorker(std::move(package), std::move(typedName));
    RenameResult result = co_await renaming;
    co_return result;
}

QCoro::Task<std::expected<void, LibraryError>> ProjectLibraryModel::rename(ProjectSummary project, QString typedName)
{
    const QPointer<ProjectLibraryModel> self(this);
    const auto destination = destinationURL(project.packageURL, typedName);
    if (!destination)
        co_return std::unexpected(destination.error());
    if (*destination == project.packageURL)
        co_return std::expected<void, LibraryError>{};
    if (isOpenInEditor(project.packageURL))
        co_return std::unexpected(LibraryError{LibraryError::Kind::packageInUse, {}});

    QCoro::Task<RenameResult> renaming = renamePackage(project.packageURL, typedName);
    const RenameResult renamed = co_await renaming;
    if (!renamed) {
        if (!renamed.error().underlying.empty())
            AppLog::error(LogCategory::project, "Couldn't rename a project: %{public}s", {renamed.error().underlying});
        co_return std::unexpected(renamed.error());
    }
    if (!self || *renamed == project.packageURL)
        co_return std::expected<void, LibraryError>{};
    if (m_services.recentProjects)
        m_services.recentProjects->replace(project.packageURL, *renamed);
    QCoro::Task<void> reloading = reload();
    co_await reloading;
    co_return std::expected<void, LibraryError>{};
}

QCoro::Task<std::expected<void, LibraryError>> ProjectLibraryModel::moveToTrash(std::vector<ProjectSummary> projects)
{
    if (projects.empty())
        co_return std::expected<void, LibraryError>{};
    const QPointer<ProjectLibraryModel> self(this);

    std::vector<fs::path> packages;
    int inUse = 0;
    for (const ProjectSummary& project : projects) {
        if (isOpenInEditor(project.packageURL)) {
            ++inUse;
            continue;
        }
        if (m_services.recentProjects)
            m_services.recentProjects->remove(project.packageURL);
        packages.push_back(project.packageURL);
    }

    QFuture<TrashCounts> trashing = trashOnWorker(std::move(packages));
    TrashCounts counts = co_await trashing;
    counts.failed += inUse;
    if (!self)
        co_return std::expected<void, LibraryError>{};
    QCoro::Task<void> reloading = reload();
    co_await reloading;

    if (counts.failed == 0)
        co_return std::expected<void, LibraryError>{};
    if (projects.size() == 1)
        co_return std::unexpected(
            LibraryError{inUse ? LibraryError::Kind::packageInUse : LibraryError::Kind::trashFailed, {}});
    co_return std::unexpected(LibraryError{LibraryError::Kind::batchTrashFailed, {}, counts.moved, counts.failed});
}

void ProjectLibraryModel::setProjects(std::vector<ProjectSummary> projects)
{
    m_projects = std::move(projects);
    emit projectsChanged();
}

void ProjectLibraryModel::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void ProjectLibraryModel::setErrorMessage(std::optional<QString> message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

bool ProjectLibraryModel::isOpenInEditor(const fs::path& package) const
{
    return m_services.isOpenInEditor && m_services.isOpenInEditor(package);
}

} // namespace pal
