#pragma once
// The main window: the screen AppState names (the recorder, the projects, the settings, or the open
// project), with the navigation rail beside every screen but the recorder, sized by the recorder's
// presentation — the compact bar exactly, everything else at least 1080 × 720. The window draws its
// own title strip and buttons and lets its edges be dragged. Main thread only.
//
// A project is loaded before its editor shows: while it loads the window stays on the screen it
// had, veiled, with "Opening “name”…" over it, and a project that can't be loaded is explained in an
// alert and the window stays there. The
// open project's editor is kept while another screen shows, until the project closes or another
// one opens.
#include "appstate/AppState.h"
#include "appstate/RailDestination.h"
#include "appstate/ShellMetrics.h"

#include "project/LoadedEditorProject.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QMessageBox;
class QScreen;

namespace pal {

class EditorView;
class ProjectThumbnailProvider;
class RecorderScreenModel;
struct RecorderScreenModels;
class RecorderView;
class RoundedWindowShape;
class ShellServices;

class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int resizeMargin = 6;
    static inline const QString windowTitle = QStringLiteral("Pallastrome");

    explicit RootView(ShellServices& services, QWidget* parent = nullptr);
    ~RootView() override;

    // The widget of the screen now shown.
    QWidget* content() const { return m_content; }
    // Null unless the recorder is shown.
    RecorderView* recorderView() const;
    RecorderScreenModels* recorderModels() const { return m_recorderModels.get(); }
    bool showsRecorder() const;
    const ShellMetrics& shellMetrics() const { return m_metrics->metrics(); }
    // The open project's editor, also while another screen shows; null when no project is open.
    EditorView* editor() const;
    // The alert of a project that couldn't be opened, while it is up.
    QMessageBox* openProjectAlert() const;
    // Whether a project is being loaded for the editor.
    bool isLoadingProject() const { return m_loadingPackage.has_value(); }
    // What covers the window while a project loads; hidden otherwise.
    QWidget* openingNotice() const;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void screenChanged();
    void showScreen();
    void applySizeLimits();
    void followScreen(QScreen* shown);
    QWidget* buildRecorder();
    QWidget* buildProjects();
    QWidget* buildSettings();
    void replaceContent(const AppScreen& wanted);
    void loadProject(const EditorScreen& screen);
    void projectLoaded(const EditorScreen& screen, LoadedEditorProject::Result loaded);
    void refuseProject(const std::filesystem::path& package, const std::string& reason);
    void discardEditor();
    void showOpening(const std::filesystem::path& package);
    void hideOpening();
    QWidget* withRail(QWidget* screen, RailDestination active);
    void applyMetricsToRails();
    Qt::Edges edgesAt(const QPoint& globalPoint) const;

    ShellServices& m_services;
    ShellMetricsReader* m_metrics = nullptr;
    RoundedWindowShape* m_shape = nullptr;
    QWidget* m_content = nullptr;
    std::optional<AppScreen> m_shownScreen;
    std::unique_ptr<RecorderScreenModels> m_recorderModels;
    std::unique_ptr<RecorderScreenModel> m_recorderModel;
    std::unique_ptr<ProjectThumbnailProvider> m_thumbnails;
    QPointer<RecorderView> m_recorderView;
    // The open project's editor (with its rail) and its package.
    QPointer<QWidget> m_editorHolder;
    QPointer<EditorView> m_editor;
    std::filesystem::path m_editorPackage;
    std::optional<std::filesystem::path> m_loadingPackage;
    std::uint64_t m_loadGeneration = 0;
    QPointer<QMessageBox> m_openAlert;
    QWidget* m_openingVeil = nullptr;
    QSize m_fullSize{1280, 800};
    bool m_wasCompact = false;
    bool m_placed = false;
};

} // namespace pal
