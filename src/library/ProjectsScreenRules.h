#pragma once
// What the projects screen works out from the library and its own state: the filtered list, the
// summary line, the selection, the grid's columns and rows and the identity of its alerts. Pure
// functions, no widgets.

#include "library/ProjectSummary.h"

#include <QString>

#include <filesystem>
#include <set>
#include <variant>
#include <vector>

namespace pal {

using ProjectIDs = std::set<std::filesystem::path>;

// The projects whose name holds the query as typed (spaces included), case ignored; the whole
// list when the query is blank. The order is kept.
std::vector<ProjectSummary> filteredProjects(const std::vector<ProjectSummary>& projects, const QString& query);

// "3 recordings · 1 need attention", "1 recording, ready to edit", or in selection mode
// "1 project selected" / "4 projects selected".
QString projectsSummaryText(const std::vector<ProjectSummary>& projects, bool isSelecting,
                            std::size_t selectedCount);

// Whether every shown project is selected; never with nothing shown.
bool allFilteredSelected(const std::vector<ProjectSummary>& filtered, const ProjectIDs& selected);
// Select All adds the shown projects, Deselect All takes only those away.
ProjectIDs toggledSelectAll(const std::vector<ProjectSummary>& filtered, const ProjectIDs& selected);
ProjectIDs toggledSelection(const ProjectIDs& selected, const std::filesystem::path& id);
// The selected projects of the library in its order, hidden ones included.
std::vector<ProjectSummary> selectedProjects(const std::vector<ProjectSummary>& projects, const ProjectIDs& selected);

// The selection after the library's list changed: only ids that are still listed. Selection
// mode ends only when the library has become empty too.
struct PrunedSelection {
    ProjectIDs selected;
    bool isSelecting = false;
};
PrunedSelection prunedSelection(const ProjectIDs& selected, bool isSelecting,
                                const std::vector<ProjectSummary>& projects);

// The grid: columns of cards 270 to 360 wide, 20 apart, inside a padding of 32.
inline constexpr double gridPadding = 32;
inline constexpr double gridSpacing = 20;
inline constexpr double minimumCardWidth = 270;
inline constexpr double maximumCardWidth = 360;
int projectColumnCount(double width);
double projectCardWidth(double width);

// One row of the grid: the shown projects from `first` up to, not including, `end`.
struct ProjectRow {
    int id = 0; // the index of its first project
    int end = 0;
    bool operator==(const ProjectRow&) const = default;
};
std::vector<ProjectRow> projectRows(int projectCount, int columns);

// What fills the screen below the header: the first that applies of loading (only while nothing
// is listed), the load error (likewise), the empty folder, the grid, and "no matching projects".
enum class ProjectsContent { loading, loadError, empty, grid, noMatch };
ProjectsContent projectsContent(bool isLoading, bool hasError, std::size_t projectCount, std::size_t shownCount);

// The screen's one alert at a time.
struct ConfirmDelete {
    ProjectSummary project;
};
struct ConfirmDeleteMany {
    std::vector<ProjectSummary> projects;
};
struct ErrorAlert {
    QString message;
};
using ProjectDialog = std::variant<ConfirmDelete, ConfirmDeleteMany, ErrorAlert>;
// "delete-<path>", "delete-many-<path>|<path>", "error-<message>".
QString dialogID(const ProjectDialog& dialog);

} // namespace pal
