#pragma once
// The projects of the recordings folder, newest first, with the loading and error state the
// projects screen shows, and the three actions of the library that change the disk: rescanning
// the folder, renaming a package and moving packages to the trash.
//
// The object lives on the main thread; the file work of every action runs on workers and its
// result is published back here. The only guard is isLoading: a reload asked for while one runs
// is dropped, not queued. Nothing is cancelled; a reload started for one folder publishes that
// folder's list even when the folder changed meanwhile.

#include "appstate/RecentProjectStore.h"
#include "library/ProjectSummary.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace pal {

class ProjectLibraryModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::string_view packageExtension = "pallastrome";

    struct LibraryError {
        enum class Kind { renameFailed, batchTrashFailed, invalidName, nameAlreadyExists, trashFailed, packageInUse, nameTooLong };
        Kind kind = Kind::renameFailed;
        std::string underlying; // renameFailed: the file system's own words
        int moved = 0;          // batchTrashFailed
        int failed = 0;
        QString description() const;
    };

    // What the model asks of the rest of the application. Every member may be left empty: no
    // recovery pass runs, the recent-projects list is left alone, no package counts as open.
    struct Services {
        // Finalizes the interrupted recordings of a folder; awaited before each scan.
        std::function<QCoro::Task<void>(std::filesystem::path folder)> recoverInterruptedRecordings;
        std::optional<RecentProjectStore> recentProjects;
        // Whether the editor holds the package open: it would keep saving to the old place, so
        // such a package is neither renamed nor moved to the trash.
        std::function<bool(const std::filesystem::path& package)> isOpenInEditor;
    };

    static inline const QString scanFailedMessage = QStringLiteral("Projects couldn't be read from the recordings folder.");

    // Reads nothing yet.
    explicit ProjectLibraryModel(std::filesystem::path directory, Services services = {}, QObject* parent = nullptr);

    const std::vector<ProjectSummary>& projects() const { return m_projects; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::filesystem::path& directory() const { return m_directory; }

    // A folder other than the current one (compared standardized) empties the list and clears the
    // error text. The caller reloads next.
    void updateDirectory(const std::filesystem::path& directory);

    // Runs the recovery pass and rescans the folder.
    QCoro::Task<void> reload();
    // Renames the package, updates the recent projects and reloads; an unchanged name does neither.
    QCoro::Task<std::expected<void, LibraryError>> rename(ProjectSummary project, QString typedName);
    // Moves every package to the trash (each is taken out of the recent projects first, whether or
    // not its move succeeds), reloads, then reports the failures.
    QCoro::Task<std::expected<void, LibraryError>> moveToTrash(std::vector<ProjectSummary> projects);

    // File work: callable from any thread, blocking.

    // Creates the folder when missing, then summarizes its packages, newest modification first
    // (a stable sort, so equal times keep the listing's order). Hidden entries are skipped.
    static std::expected<std::vector<ProjectSummary>, std::error_code> scan(const std::filesystem::path& directory);
    // One entry of the folder; nothing for what isn't a package folder. A package whose
    // project.json can't be read is still summarized, as unavailable.
    static std::optional<ProjectSummary> summary(const std::filesystem::path& entry);
    // Where a typed name takes the package, or invalidName.
    static std::expected<std::filesystem::path, LibraryError> destinationURL(const std::filesystem::path& package,
                                                                             const QString& typedName);
    // Moves the package to its new name, never over anything that exists there (an exclusive
    // create of the new name). Returns the new path; the same path when the name is unchanged.
    static std::expected<std::filesystem::path, LibraryError> renamePackageNow(const std::filesystem::path& package,
                                                                              const QString& typedName);
    // The same on a worker, for the main thread.
    static QCoro::Task<std::expected<std::filesystem::path, LibraryError>> renamePackage(std::filesystem::path package,
                                                                                        QString typedName);

signals:
    void projectsChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void directoryChanged();

private:
    void setProjects(std::vector<ProjectSummary> projects);
    void setLoading(bool loading);
    void setErrorMessage(std::optional<QString> message);
    bool isOpenInEditor(const std::filesystem::path& package) const;

    std::vector<ProjectSummary> m_projects;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::filesystem::path m_directory;
    Services m_services;
};

} // namespace pal
