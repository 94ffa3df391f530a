#pragma once
// What the quick-export panel shows and does: it loads the session's project, says what the
// export will be (or what went wrong in the recording), runs the panel's own export and ends the
// session when the panel goes away. Main thread only.

#include "appstate/AppState.h"
#include "export/ExportCoordinator.h"
#include "export/ui/ExportFlow.h"
#include "project/LoadedEditorProject.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pal {

class ExportSettingsStore;

// The window title the panel's window has; the panel finds its window by it.
inline const QString quickExportWindowTitle = QStringLiteral("Quick Export");

struct QuickExportServices {
    // Runs the pipelines; the product's pipelines when empty.
    ExportPipelineRunner runner;
    // Services of the export actions; a save chooser left empty is the save dialog over the panel.
    ExportFlowServices flow;
    // Whether a recorded video is usable, for the project load; the media check when empty.
    UsableVideoCheck isUsableVideo;
    // Closes the panel's window; when empty, the first window titled "Quick Export".
    std::function<void()> closeWindow;
    // Brings the main window forward after handing over to the editor; when empty, the first
    // other window of the application is raised and activated.
    std::function<void()> bringMainWindowForward;
};

class QuickExportModel : public QObject {
    Q_OBJECT
public:
    enum class Content { loading, main, loadError };

    static const QString loadErrorText;

    QuickExportModel(AppState& appState, ExportSettingsStore& settings, QuickExportServices services,
                     QObject* parent = nullptr);
    ~QuickExportModel() override;

    AppState& appState() const { return m_appState; }
    ExportSettingsStore& settings() const { return m_settings; }
    ExportCoordinator& coordinator() { return m_coordinator; }
    ExportFlow& flow() { return *m_flow; }
    const ExportFlow& flow() const { return *m_flow; }

    const std::optional<RecordingProject>& project() const { return m_project; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    Content content() const;
    // The package's name, the summary or report line and its colour.
    QString title() const;
    QString detailLine() const;
    QColor detailColor() const;
    // The settings can change only while no export runs or shows its outcome.
    bool canChangeSettings() const;

    // Loads the session's project; a load for a package that is no longer the session's is dropped.
    void loadProject();
    // Hands the package and its report to the editor and closes the panel.
    void openInEditor();
    // Closes the panel and ends the session.
    void dismiss();
    // The panel left the screen: a running export stops and the session ends.
    void handleDisappear();

signals:
    // Anything the panel shows.
    void changed();

private:
    void closeWindow();

    AppState& m_appState;
    ExportSettingsStore& m_settings;
    QuickExportServices m_services;
    ExportCoordinator m_coordinator;
    std::unique_ptr<ExportFlow> m_flow;
    std::optional<RecordingProject> m_project;
    std::optional<QString> m_loadError;
    // The package the project (or the load error) belongs to.
    std::optional<std::filesystem::path> m_loadedPackage;
};

} // namespace pal
