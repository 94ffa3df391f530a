#include "library/ProjectsView.h"

#include "appstate/AppSettingsStore.h"
#include "appstate/AppState.h"
#include "appstate/RailFrame.h"
#include "appstate/RecentProjectsModel.h"
#include "recording/RecordingsFolder.h"
#include "appstate/WindowChrome.h"
#include "library/ProjectGrid.h"
#include "library/ProjectsHeader.h"
#include "library/ProjectsStateViews.h"
#include "library/RenameProjectSheet.h"
#include "platform/system/FileManagerReveal.h"
#include "ui/surfaces/AmbientBackdrop.h"
#include "ui/surfaces/GlassSurfaces.h"

#include <QBoxLayout>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStackedWidget>

namespace pal {
namespace fs = std::filesystem;

namespace {

using LibraryError = ProjectLibraryModel::LibraryError;

// The rename sheet's action: the library's rename, its error as the text to show.
QCoro::Task<std::expected<void, QString>> renameThrough(QPointer<ProjectLibraryModel> library, ProjectSummary project,
                                                        QString name)
{
    if (!library)
        co_return std::unexpected(LibraryError{LibraryError::Kind::renameFailed, {}}.description());
    QCoro::Task<std::expected<void, LibraryError>> renaming = library->rename(std::move(project), std::move(name));
    const auto renamed = co_await renaming;
    if (!renamed)
        co_return std::unexpected(renamed.error().description());
    co_return std::expected<void, QString>{};
}

std::vector<fs::path> idsOf(const std::vector<ProjectSummary>& projects)
{
    std::vector<fs::path> ids;
    ids.reserve(projects.size());
    for (const ProjectSummary& project : projects)
        ids.push_back(project.id);
    return ids;
}

ProjectsViewServices withDefaults(ProjectsViewServices services, AppState& appState)
{
    if (!services.library.recentProjects)
        services.library.recentProjects.emplace(appState.recentProjects().store());
    if (!services.library.isOpenInEditor)
        services.library.isOpenInEditor = [&appState](const fs::path& package) {
            const ProjectDocument* document = appState.openEditorDocument();
            return document && document->packagePath() == package;
        };
    if (!services.reveal)
        services.reveal = revealInFileManager;
    return services;
}

} // namespace

ProjectsView::ProjectsView(AppState& appState, AppSettingsStore& settings, ProjectsViewServices services,
                           QWidget* parent)
    : QWidget(parent)
    , m_appState(appState)
    , m_settings(settings)
    , m_services(withDefaults(std::move(services), appState))
    , m_library(std::make_unique<ProjectLibraryModel>(m_services.defaultDirectory.value_or(defaultRecordingsDirectory()),
                                                      m_services.library))
    , m_row(new QHBoxLayout(this))
    , m_header(new ProjectsHeader)
    , m_panel(new GlassPanel(32, 0.82, 18))
    , m_content(new QStackedWidget)
    , m_loading(new ProjectsLoadingState)
    , m_stateCard(new ProjectsStateCard)
    , m_grid(new ProjectGrid(ProjectCardContext{m_services.thumbnails, m_services.now, m_services.locale}))
{
    auto* main = new QWidget;
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(m_header);
    column->addWidget(m_panel, 1);
    m_frame = new RailFrame(nullptr, main);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->addWidget(m_frame);

    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(m_content);
    m_content->addWidget(m_loading);
    m_content->addWidget(m_stateCard);
    m_content->addWidget(m_grid);

    new WindowTitleBar(this);

    connect(m_library.get(), &ProjectLibraryModel::projectsChanged, this, &ProjectsView::projectsDidChange);
    connect(m_library.get(), &ProjectLibraryModel::isLoadingChanged, this, &ProjectsView::showContent);
    connect(m_library.get(), &ProjectLibraryModel::errorMessageChanged, this, &ProjectsView::showContent);

    connect(m_header, &ProjectsHeader::queryEdited, this, &ProjectsView::setQuery);
    connect(m_header, &ProjectsHeader::selectClicked, this, &ProjectsView::enterSelectionMode);
    connect(m_header, &ProjectsHeader::newRecordingClicked, this, [this] { m_appState.setScreen(RecorderScreen{}); });
    connect(m_header, &ProjectsHeader::toggleSelectAllClicked, this, &ProjectsView::toggleSelectAll);
    connect(m_header, &ProjectsHeader::cancelClicked, this, &ProjectsView::exitSelectionMode);
    connect(m_header, &ProjectsHeader::trashClicked, this, &ProjectsView::requestTrashSelection);

    connect(m_grid, &ProjectGrid::openRequested, this,
            [this](const ProjectSummary& project) { m_appState.openEditor(project.packageURL, std::nullopt); });
    connect(m_grid, &ProjectGrid::renameRequested, this, &ProjectsView::requestRename);
    connect(m_grid, &ProjectGrid::deleteRequested, this, &ProjectsView::requestDelete);
    connect(m_grid, &ProjectGrid::revealRequested, this,
            [this](const ProjectSummary& project) { m_services.reveal(project.packageURL); });
    connect(m_grid, &ProjectGrid::toggleSelectionRequested, this, &ProjectsView::toggleSelection);

    connect(m_stateCard, &ProjectsStateCard::actionClicked, this, [this] {
        switch (content()) {
        case ProjectsContent::loadError: reloadLibrary(); break;
        case ProjectsContent::empty: m_appState.setScreen(RecorderScreen{}); break;
        case ProjectsContent::noMatch: setQuery(QString()); break;
        case ProjectsContent::loading:
        case ProjectsContent::grid: break;
        }
    });

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            reloadLibrary();
    });

    showList();
    showSelection();
}

ProjectsView::~ProjectsView()
{
    delete m_alert.data();
    delete m_renameSheet.data();
}

QMessageBox* ProjectsView::alert() const
{
    return m_alert;
}

RenameProjectSheet* ProjectsView::renameSheet() const
{
    return m_renameSheet;
}

std::vector<ProjectSummary> ProjectsView::filteredProjects() const
{
    return pal::filteredProjects(m_library->projects(), m_query);
}

ProjectsContent ProjectsView::content() const
{
    const auto& projects = m_library->projects();
    const std::size_t shown = m_query.trimmed().isEmpty() ? projects.size() : filteredProjects().size();
    return projectsContent(m_library->isLoading(), m_library->errorMessage().has_value(), projects.size(), shown);
}

void ProjectsView::setNavigationRail(NavigationRail* rail)
{
    m_frame->setRail(rail);
}

void ProjectsView::setQuery(const QString& query)
{
    m_query = query;
    m_header->setQuery(query);
    showList();
}

void ProjectsView::enterSelectionMode()
{
    m_isSelecting = true;
    showSelection();
}

void ProjectsView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_isSelecting) {
        exitSelectionMode();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectsView::exitSelectionMode()
{
    m_selected.clear();
    m_isSelecting = false;
    showSelection();
}

void ProjectsView::toggleSelectAll()
{
    setSelection(toggledSelectAll(filteredProjects(), m_selected));
}

void ProjectsView::toggleSelection(const ProjectSummary& project)
{
    setSelection(toggledSelection(m_selected, project.id));
}

void ProjectsView::requestTrashSelection()
{
    setDialog(ConfirmDeleteMany{selectedProjects(m_library->projects(), m_selected)});
}

void ProjectsView::requestRename(const ProjectSummary& project)
{
    m_projectToRename = project;
    presentRenameSheet();
}

void ProjectsView::requestDelete(const ProjectSummary& project)
{
    setDialog(ConfirmDelete{project});
}

void ProjectsView::handleRailSelection(RailDestination destination)
{
    switch (destination) {
    case RailDestination::editor:
        if (const auto package = m_appState.openEditorPackageURL())
            m_appState.openEditor(*package, std::nullopt);
        break;
    case RailDestination::record: m_appState.setScreen(RecorderScreen{}); break;
    case RailDestination::projects: break;
    case RailDestination::settings:
        m_appState.setPendingSettingsCategory(std::nullopt);
        m_appState.setScreen(SettingsScreen{});
        break;
    }
}

void ProjectsView::reloadLibrary()
{
    QCoro::connect(m_library->reload(), this, [] {});
}

void ProjectsView::trashProject(ProjectSummary project)
{
    QCoro::connect(m_library->moveToTrash({std::move(project)}), this, [this](std::expected<void, LibraryError> moved) {
        if (!moved)
            setDialog(ErrorAlert{moved.error().description()});
    });
}

void ProjectsView::trashProjects(std::vector<ProjectSummary> projects)
{
    QCoro::connect(m_library->moveToTrash(std::move(projects)), this, [this](std::expected<void, LibraryError> moved) {
        if (moved) {
            exitSelectionMode();
            return;
        }
        // The library has reloaded: what did move drops out, what stayed stays selected.
        setSelection(prunedSelection(m_selected, m_isSelecting, m_library->projects()).selected);
        setDialog(ErrorAlert{moved.error().description()});
    });
}

void ProjectsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    m_library->updateDirectory(m_settings.recordingDirectory());
    reloadLibrary();
}

void ProjectsView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintAmbientBackdrop(painter, rect());
}

void ProjectsView::projectsDidChange()
{
    auto ids = idsOf(m_library->projects());
    if (ids != m_listedIDs) {
        m_listedIDs = std::move(ids);
        const PrunedSelection pruned = prunedSelection(m_selected, m_isSelecting, m_library->projects());
        m_selected = pruned.selected;
        m_isSelecting = pruned.isSelecting;
    }
    showList();
    showSelection();
}

void ProjectsView::showList()
{
    m_grid->setProjects(filteredProjects());
    showContent();
}

void ProjectsView::showSelection()
{
    m_header->setSelecting(m_isSelecting);
    m_header->setSummaryText(projectsSummaryText(m_library->projects(), m_isSelecting, m_selected.size()));
    m_header->setAllFilteredSelected(allFilteredSelected(filteredProjects(), m_selected));
    m_header->setTrashEnabled(!m_selected.empty());
    m_grid->setSelectionMode(m_isSelecting);
    m_grid->setSelection(m_selected);
}

void ProjectsView::showContent()
{
    switch (content()) {
    case ProjectsContent::loading: m_content->setCurrentWidget(m_loading); return;
    case ProjectsContent::loadError:
        m_stateCard->present(QStringLiteral("exclamationmark.triangle"), QStringLiteral("Projects couldn't be loaded"),
                             m_library->errorMessage().value_or(QString()), QStringLiteral("Try Again"));
        break;
    case ProjectsContent::empty:
        m_stateCard->present(QStringLiteral("rectangle.stack.badge.plus"), QStringLiteral("Your recordings will live here"),
                             QStringLiteral("Create a recording and Pallastrome will keep the project ready for "
                                            "another editing pass."),
                             QStringLiteral("Start Recording"));
        break;
    case ProjectsContent::noMatch:
        m_stateCard->present(QStringLiteral("magnifyingglass"), QStringLiteral("No matching projects"),
                             QStringLiteral("Try a different project name."), QStringLiteral("Clear Search"));
        break;
    case ProjectsContent::grid: m_content->setCurrentWidget(m_grid); return;
    }
    m_content->setCurrentWidget(m_stateCard);
}

void ProjectsView::setSelection(ProjectIDs selected)
{
    m_selected = std::move(selected);
    showSelection();
}

void ProjectsView::setDialog(std::optional<ProjectDialog> dialog)
{
    if (m_alert) {
        m_alert->disconnect(this);
        m_alert->close();
        m_alert->deleteLater();
        m_alert = nullptr;
    }
    m_dialog = std::move(dialog);
    if (m_dialog)
        presentAlert();
}

void ProjectsView::presentAlert()
{
    auto* box = new QMessageBox(this);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::NoIcon);
    QPushButton* trash = nullptr;
    if (const auto* one = std::get_if<ConfirmDelete>(&*m_dialog)) {
        box->setText(QStringLiteral("Move Project to Trash?"));
        box->setInformativeText(QStringLiteral("\u201C%1\u201D and all of its recordings and edits will be moved to Trash.")
                                    .arg(one->project.name));
    } else if (const auto* many = std::get_if<ConfirmDeleteMany>(&*m_dialog)) {
        box->setText(QStringLiteral("Move %1 Projects to Trash?").arg(many->projects.size()));
        box->setInformativeText(QStringLiteral("All selected project recordings and edits will be moved to Trash."));
    } else {
        box->setText(QStringLiteral("Couldn't Update Project"));
        box->setInformativeText(std::get<ErrorAlert>(*m_dialog).message);
    }
    if (std::holds_alternative<ErrorAlert>(*m_dialog)) {
        box->setDefaultButton(box->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole));
    } else {
        trash = box->addButton(QStringLiteral("Move to Trash"), QMessageBox::DestructiveRole);
        box->setDefaultButton(box->addButton(QMessageBox::Cancel));
    }
    // The trash buttons act on the projects of the alert, not on the selection of the moment.
    const ProjectDialog shown = *m_dialog;
    connect(box, &QMessageBox::buttonClicked, this, [this, trash, shown](QAbstractButton* clicked) {
        m_alert = nullptr;
        m_dialog.reset();
        if (clicked != trash)
            return;
        if (const auto* one = std::get_if<ConfirmDelete>(&shown))
            trashProject(one->project);
        else if (const auto* many = std::get_if<ConfirmDeleteMany>(&shown))
            trashProjects(many->projects);
    });
    connect(box, &QDialog::finished, box, &QObject::deleteLater);
    m_alert = box;
    box->open();
}

void ProjectsView::presentRenameSheet()
{
    if (m_renameSheet) {
        m_renameSheet->disconnect(this);
        m_renameSheet->deleteLater();
    }
    const ProjectSummary project = *m_projectToRename;
    auto* sheet = new RenameProjectSheet(
        project.name,
        [library = QPointer<ProjectLibraryModel>(m_library.get()), project](QString name) {
            return renameThrough(library, project, std::move(name));
        },
        this);
    connect(sheet, &QDialog::finished, this, [this, sheet] {
        if (m_renameSheet == sheet)
            m_projectToRename.reset();
        sheet->deleteLater();
    });
    m_renameSheet = sheet;
    sheet->open();
}

} // namespace pal
