#pragma once
// The projects screen of the main window: the header with the summary line, search and selection
// controls, and below it the grid of project cards or, while there is nothing to list, one of the
// loading, load-error, empty-folder and no-match states. It opens projects in the editor, renames
// them through the rename sheet and moves them to the trash after asking, one or many at a time.
//
// Each time the screen is shown it points its library at the folder of the settings and reloads;
// it reloads again whenever the application becomes active. Main thread only.

#include "appstate/RailDestination.h"
#include "library/ProjectCard.h"
#include "library/ProjectLibraryModel.h"
#include "library/ProjectsScreenRules.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

class QHBoxLayout;
class QMessageBox;
class QStackedWidget;

namespace pal {

class AppSettingsStore;
class AppState;
class GlassPanel;
class NavigationRail;
class ProjectGrid;
class ProjectsHeader;
class ProjectsLoadingState;
class ProjectsStateCard;
class RailFrame;
class RenameProjectSheet;

struct ProjectsViewServices {
    // Left empty, the recent projects and the open-in-editor check come from the application state.
    ProjectLibraryModel::Services library;
    ProjectThumbnailProvider* thumbnails = nullptr;
    // Shows a package in the file manager.
    std::function<void(const std::filesystem::path&)> reveal;
    std::function<Timestamp()> now = [] { return std::chrono::system_clock::now(); };
    QLocale locale;
    // Where the library looks until the screen is first shown.
    std::optional<std::filesystem::path> defaultDirectory;
};

class ProjectsView : public QWidget {
    Q_OBJECT
public:
    ProjectsView(AppState& appState, AppSettingsStore& settings, ProjectsViewServices services,
                 QWidget* parent = nullptr);
    ~ProjectsView() override;

    ProjectLibraryModel& library() const { return *m_library; }
    const QString& query() const { return m_query; }
    bool isSelecting() const { return m_isSelecting; }
    const ProjectIDs& selectedProjectIDs() const { return m_selected; }
    const std::optional<ProjectSummary>& projectToRename() const { return m_projectToRename; }
    const std::optional<ProjectDialog>& dialog() const { return m_dialog; }
    std::vector<ProjectSummary> filteredProjects() const;
    ProjectsContent content() const;

    // The shell's navigation rail, placed at the leading edge (none takes it away).
    void setNavigationRail(NavigationRail* rail);

    void setQuery(const QString& query);
    void enterSelectionMode();
    void exitSelectionMode();
    void toggleSelectAll();
    void toggleSelection(const ProjectSummary& project);
    void requestTrashSelection();
    void requestRename(const ProjectSummary& project);
    void requestDelete(const ProjectSummary& project);
    void handleRailSelection(RailDestination destination);
    void reloadLibrary();
    void trashProject(ProjectSummary project);
    void trashProjects(std::vector<ProjectSummary> projects);

    ProjectsHeader* header() const { return m_header; }
    ProjectGrid* grid() const { return m_grid; }
    ProjectsStateCard* stateCard() const { return m_stateCard; }
    // The alert on show while dialog() is set.
    QMessageBox* alert() const;
    // The sheet on show while projectToRename() is set.
    RenameProjectSheet* renameSheet() const;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // Escape leaves selection mode, as Cancel does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void projectsDidChange();
    void showList();
    void showSelection();
    void showContent();
    void setSelection(ProjectIDs selected);
    void setDialog(std::optional<ProjectDialog> dialog);
    void presentAlert();
    void presentRenameSheet();

    AppState& m_appState;
    AppSettingsStore& m_settings;
    ProjectsViewServices m_services;
    std::unique_ptr<ProjectLibraryModel> m_library;

    QString m_query;
    bool m_isSelecting = false;
    ProjectIDs m_selected;
    std::optional<ProjectSummary> m_projectToRename;
    std::optional<ProjectDialog> m_dialog;
    std::vector<std::filesystem::path> m_listedIDs;

    QHBoxLayout* m_row;
    RailFrame* m_frame = nullptr;
    ProjectsHeader* m_header;
    // One glass panel under every content state, so switching between them blurs nothing again.
    GlassPanel* m_panel;
    QStackedWidget* m_content;
    ProjectsLoadingState* m_loading;
    ProjectsStateCard* m_stateCard;
    ProjectGrid* m_grid;
    QPointer<QMessageBox> m_alert;
    QPointer<RenameProjectSheet> m_renameSheet;
};

} // namespace pal
