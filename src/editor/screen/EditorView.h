#pragma once
// The editor screen, the window content for one open project: a top bar (the way back to the
// projects, the project's name, undo and redo, crop, full-screen preview, copy frame and export), the stage with
// its time readout, the timeline panel under it (its height dragged, at most what the layout
// leaves) and the inspector column at the right. The stage, the timeline panel, the crop window and
// each inspector are the parts registered in EditorPlugIns; their places hold placeholders until
// then.
//
// Keys: Space plays and pauses, Left and Right step a frame, Ctrl+Z and Ctrl+Shift+Z undo and redo
// (their actions carry the edit's name: "Undo Edit Canvas"), Escape clears the selection. Alerts:
// the recording's video that can't be played, what a finished recording reported, and a save that
// failed. Closing saves first and stays when the save fails. Main thread only.

#include "recording/RecordingCompletionReport.h"
#include "editor/context/EditorPlugIns.h"
#include "export/ExportCoordinator.h"

#include <QPointer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QMessageBox;
class QSplitter;

namespace pal {

class AppState;
class CopyFrameButtonView;
class EditorSession;
class ExportButtonView;
class GhostIconButton;
class GlassIconButton;
class InspectorPanel;
class PreviewModeController;
class ShortcutKeyCatcher;

struct EditorViewServices {
    // Where closing goes (the projects screen) and who hears of the open document.
    AppState& appState;
    // Shows the package in the file manager.
    std::function<void(const std::filesystem::path&)> reveal;
    // Runs the export pipelines; the product's when empty.
    ExportPipelineRunner exportRunner;
};

class EditorView : public QWidget {
    Q_OBJECT
public:
    static constexpr int topBarHeight = 60;
    static constexpr int minimumStageHeight = 220;
    static constexpr int initialTimelineHeight = 240;

    EditorView(std::unique_ptr<EditorSession> session, const EditorPlugIns& plugIns, EditorViewServices services,
                 std::optional<RecordingCompletionReport> report = std::nullopt, QWidget* parent = nullptr);
    ~EditorView() override;

    EditorSession& session() const { return *m_session; }
    InspectorPanel& inspectorPanel() const { return *m_inspector; }
    QWidget* stage() const { return m_stage; }
    QWidget* timelinePanel() const { return m_timeline; }
    ExportButtonView* exportButton() const { return m_export; }
    CopyFrameButtonView* copyFrameButton() const { return m_copyFrame; }

    // What a person reads: the project's name, the time readout ("0:12 / 1:15"), the save warning.
    QString shownTitle() const;
    QString shownTime() const;
    QString shownSaveWarning() const;
    QString shownMediaWarning() const;
    QAction& undoAction() const { return *m_undo; }
    QAction& redoAction() const { return *m_redo; }
    // The alert on screen now, if any.
    QMessageBox* alert() const;
    // The crop window while it is up.
    QWidget* cropWindow() const { return m_cropWindow; }
    QAbstractButton& closeButton() const;
    QAbstractButton& cropButton() const;
    QAbstractButton& fullScreenButton() const;
    int timelinePanelHeight() const;
    void setTimelinePanelHeight(int height);

    // Saves and goes to the projects screen; false (with an alert) when the save failed.
    bool requestClose();
    // Writes the project before the editor goes; when that fails the editor says so (an alert that
    // shows once it is on screen) and must stay. Answers whether it may go.
    bool saveBeforeLeaving();
    void showCropWindow();
    // The full-screen preview: the window goes full screen and shows only the picture and its
    // transport bar; leaving puts back what entering changed.
    bool isPreviewFullScreen() const;
    void enterPreviewMode();
    void exitPreviewMode();
    PreviewModeController& previewMode() const { return *m_previewMode; }
    // The view shown while the full-screen preview is on.
    QWidget* previewModeView() const { return m_previewModeView; }

signals:
    void previewFullScreenChanged(bool fullScreen);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // Tab goes through the screen as it reads: the top bar, the inspector's tabs and the shown
    // inspector, then the stage and the timeline, however late an inspector's controls were made.
    void orderTabStops();
    QWidget* buildTopBar(const EditorPlugIns& plugIns);
    QWidget* buildStageColumn(const EditorPlugIns& plugIns);
    void buildActions();
    void refreshHistory();
    void refreshTime();
    void refreshSaveState();
    void refreshMediaWarnings();
    void previewModeChanged(bool active);
    void updateMaximumPanelHeight();
    void stepFrame(int direction);
    void takeBackLostKeys(QWidget* old, QWidget* now);
    void showLoadError();
    void showReport(const RecordingCompletionReport& report);
    void showAlert(QMessageBox* alert);
    // A "Show in Folder" button that reveals the package.
    void offerReveal(QMessageBox* alert);

    std::unique_ptr<EditorSession> m_session;
    EditorViewServices m_services;
    EditorPartFactory m_makeCropWindow;
    PreviewModeFactory m_makePreviewMode;
    PreviewModeController* m_previewMode = nullptr;
    QPointer<QWidget> m_previewModeView;
    // A view whose mode ended, until its deferred deletion has run.
    QPointer<QWidget> m_leftPreviewModeView;
    ShortcutKeyCatcher* m_previewModeKey = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_saveWarning = nullptr;
    QLabel* m_time = nullptr;
    QLabel* m_mediaWarning = nullptr;
    GhostIconButton* m_close = nullptr;
    GhostIconButton* m_undoButton = nullptr;
    GhostIconButton* m_redoButton = nullptr;
    GlassIconButton* m_cropButton = nullptr;
    GlassIconButton* m_fullScreenButton = nullptr;
    CopyFrameButtonView* m_copyFrame = nullptr;
    ExportButtonView* m_export = nullptr;
    QSplitter* m_splitter = nullptr;
    QWidget* m_topBar = nullptr;
    QWidget* m_stage = nullptr;
    QWidget* m_timeline = nullptr;
    InspectorPanel* m_inspector = nullptr;
    QAction* m_undo = nullptr;
    QAction* m_redo = nullptr;
    QPointer<QMessageBox> m_alert;
    QPointer<QWidget> m_cropWindow;
    bool m_shownOnce = false;
    std::optional<RecordingCompletionReport> m_report;
};

} // namespace pal
