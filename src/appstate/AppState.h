#pragma once
// What the main window shows and what the user has asked for next across screens. One object
// for the whole process, main thread only. Each change is published through its own signal, in
// the order the operations make them.

#include "capture/sources/CaptureSourceKind.h"
#include "project/ProjectDocument.h"
#include "recording/RecordingCompletionReport.h"
#include "appstate/SettingsCategory.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <optional>
#include <variant>

namespace pal {

class RecentProjectsModel;

struct EditorScreen {
    std::filesystem::path packageURL;
    std::optional<RecordingCompletionReport> report;
    bool operator==(const EditorScreen&) const = default;
};
struct RecorderScreen {
    bool operator==(const RecorderScreen&) const = default;
};
struct ProjectsScreen {
    bool operator==(const ProjectsScreen&) const = default;
};
struct SettingsScreen {
    bool operator==(const SettingsScreen&) const = default;
};

// Two editor screens are equal when they show the same package with the same report (both
// absent, or both present with equal issues).
using AppScreen = std::variant<EditorScreen, RecorderScreen, ProjectsScreen, SettingsScreen>;

enum class RecorderPresentation { full, compact };

struct QuickExportSession {
    std::filesystem::path packageURL;
    std::optional<RecordingCompletionReport> report;
    bool operator==(const QuickExportSession&) const = default;
};

class AppState : public QObject {
    Q_OBJECT
public:
    // The shell passes the application's recent-projects model and the settings' compact default.
    AppState(RecentProjectsModel& recentProjects, bool compactRecorder, QObject* parent = nullptr);

    const AppScreen& screen() const { return m_screen; }
    RecorderPresentation recorderPresentation() const { return m_recorderPresentation; }
    const std::optional<QuickExportSession>& quickExportSession() const { return m_quickExportSession; }
    const std::optional<std::filesystem::path>& openEditorPackageURL() const { return m_openEditorPackageURL; }
    std::optional<CaptureSourceKind> pendingRecordingRequest() const { return m_pendingRecordingRequest; }
    std::optional<SettingsCategory> pendingSettingsCategory() const { return m_pendingSettingsCategory; }
    RecentProjectsModel& recentProjects() const { return m_recentProjects; }
    // The editor's open document, held weakly: it empties when the editor lets it go.
    ProjectDocument* openEditorDocument() const { return m_openEditorDocument; }

    // Other screens assign these directly; nothing checks the combinations they make.
    void setScreen(AppScreen screen);
    void setRecorderPresentation(RecorderPresentation presentation);
    void setQuickExportSession(std::optional<QuickExportSession> session);
    void setOpenEditorPackageURL(std::optional<std::filesystem::path> packageURL);
    void setPendingRecordingRequest(std::optional<CaptureSourceKind> kind);
    void setPendingSettingsCategory(std::optional<SettingsCategory> category);
    void setOpenEditorDocument(ProjectDocument* document);

    // Clears the quick-export session, records the package among the recent projects, then
    // shows it in the editor.
    // Both take the package by value: callers may pass one held by this state, which they change.
    void openEditor(std::filesystem::path packageURL, std::optional<RecordingCompletionReport> report);
    // Clears the quick-export session and shows the recorder; kind none clears an earlier request.
    void showRecorder(std::optional<CaptureSourceKind> kind);
    // Shows the recorder, then sets the session last so the recorder is the screen behind the panel.
    void showQuickExport(std::filesystem::path packageURL, std::optional<RecordingCompletionReport> report);

signals:
    void screenChanged();
    void recorderPresentationChanged();
    void quickExportSessionChanged();
    void openEditorPackageURLChanged();
    void pendingRecordingRequestChanged();
    void pendingSettingsCategoryChanged();
    // Also when the editor releases the document and the weak reference empties.
    void openEditorDocumentChanged();

private:
    AppScreen m_screen = RecorderScreen{};
    RecorderPresentation m_recorderPresentation = RecorderPresentation::full;
    std::optional<QuickExportSession> m_quickExportSession;
    std::optional<std::filesystem::path> m_openEditorPackageURL;
    std::optional<CaptureSourceKind> m_pendingRecordingRequest;
    std::optional<SettingsCategory> m_pendingSettingsCategory;
    RecentProjectsModel& m_recentProjects;
    QPointer<ProjectDocument> m_openEditorDocument;
};

} // namespace pal
