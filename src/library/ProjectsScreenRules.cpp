#include "library/ProjectsScreenRules.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace pal {

std::vector<ProjectSummary> filteredProjects(const std::vector<ProjectSummary>& projects, const QString& query)
{
    if (query.trimmed().isEmpty())
        return projects;
    std::vector<ProjectSummary> shown;
    for (const ProjectSummary& project : projects)
        if (project.name.contains(query, Qt::CaseInsensitive))
            shown.push_back(project);
    return shown;
}

QString projectsSummaryText(const std::vector<ProjectSummary>& projects, bool isSelecting, std::size_t selectedCount)
{
    if (isSelecting)
        return selectedCount == 1 ? QStringLiteral("1 project selected")
                                  : QStringLiteral("%1 projects selected").arg(selectedCount);
    const auto needAttention = std::count_if(projects.begin(), projects.end(), [](const ProjectSummary& project) {
        return project.availability == ProjectAvailability::unavailable;
    });
    const QString base = projects.size() == 1 ? QStringLiteral("1 recording")
                                              : QStringLiteral("%1 recordings").arg(projects.size());
    if (needAttention > 0)
        return base + QStringLiteral(" \u00B7 %1 need attention").arg(needAttention);
    return base + QStringLiteral(", ready to edit");
}

bool allFilteredSelected(const std::vector<ProjectSummary>& filtered, const ProjectIDs& selected)
{
    return !filtered.empty() && std::all_of(filtered.begin(), filtered.end(), [&](const ProjectSummary& project) {
        return selected.contains(project.id);
    });
}

ProjectIDs toggledSelectAll(const std::vector<ProjectSummary>& filtered, const ProjectIDs& selected)
{
    ProjectIDs result = selected;
    const bool deselect = allFilteredSelected(filtered, selected);
    for (const ProjectSummary& project : filtered) {
        if (deselect)
            result.erase(project.id);
        else
            result.insert(project.id);
    }
    return result;
}

ProjectIDs toggledSelection(const ProjectIDs& selected, const std::filesystem::path& id)
{
    ProjectIDs result = selected;
    if (!result.erase(id))
        result.insert(id);
    return result;
}

std::vector<ProjectSummary> selectedProjects(const std::vector<ProjectSummary>& projects, const ProjectIDs& selected)
{
    std::vector<ProjectSummary> chosen;
    for (const ProjectSummary& project : projects)
        if (selected.contains(project.id))
            chosen.push_back(project);
    return chosen;
}

PrunedSelection prunedSelection(const ProjectIDs& selected, bool isSelecting, const std::vector<ProjectSummary>& projects)
{
    PrunedSelection pruned{{}, isSelecting};
    for (const ProjectSummary& project : projects)
        if (selected.contains(project.id))
            pruned.selected.insert(project.id);
    if (pruned.selected.empty() && isSelecting && projects.empty())
        pruned.isSelecting = false;
    return pruned;
}

int projectColumnCount(double width)
{
    const double fitting = std::trunc((width - 2 * gridPadding + gridSpacing) / (gridSpacing + minimumCardWidth));
    return std::isfinite(fitting) && fitting > 1 ? int(std::min(fitting, 1000.0)) : 1;
}

double projectCardWidth(double width)
{
    const int columns = projectColumnCount(width);
    const double share = ((width - 2 * gridPadding) - gridSpacing * (columns - 1)) / columns;
    if (!(share > minimumCardWidth))
        return minimumCardWidth;
    return std::min(share, maximumCardWidth);
}

std::vector<ProjectRow> projectRows(int projectCount, int columns)
{
    std::vector<ProjectRow> rows;
    const int step = std::max(columns, 1);
    for (int first = 0; first < projectCount; first += step)
        rows.push_back({first, std::min(first + step, projectCount)});
    return rows;
}

ProjectsContent projectsContent(bool isLoading, bool hasError, std::size_t projectCount, std::size_t shownCount)
{
    if (projectCount == 0)
        return isLoading ? ProjectsContent::loading : hasError ? ProjectsContent::loadError : ProjectsContent::empty;
    return shownCount > 0 ? ProjectsContent::grid : ProjectsContent::noMatch;
}

QString dialogID(const ProjectDialog& dialog)
{
    const auto path = [](const ProjectSummary& project) { return QString::fromStdString(project.packageURL.string()); };
    if (const auto* one = std::get_if<ConfirmDelete>(&dialog))
        return QStringLiteral("delete-") + path(one->project);
    if (const auto* many = std::get_if<ConfirmDeleteMany>(&dialog)) {
        QStringList paths;
        for (const ProjectSummary& project : many->projects)
            paths.append(path(project));
        return QStringLiteral("delete-many-") + paths.join(QLatin1Char('|'));
    }
    return QStringLiteral("error-") + std::get<ErrorAlert>(dialog).message;
}

} // namespace pal
