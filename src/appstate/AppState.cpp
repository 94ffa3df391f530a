#include "appstate/AppState.h"

#include "appstate/RecentProjectsModel.h"

namespace pal {
namespace {

// Every assignment is published, as the views expect; equal values included.
template <class T, class Signal>
void publish(AppState* state, T& member, T value, Signal changed)
{
    member = std::move(value);
    (state->*changed)();
}

} // namespace

AppState::AppState(RecentProjectsModel& recentProjects, bool compactRecorder, QObject* parent)
    : QObject(parent), m_recentProjects(recentProjects)
{
    if (compactRecorder)
        setRecorderPresentation(RecorderPresentation::compact);
}

void AppState::setScreen(AppScreen screen)
{
    publish(this, m_screen, std::move(screen), &AppState::screenChanged);
}

void AppState::setRecorderPresentation(RecorderPresentation presentation)
{
    publish(this, m_recorderPresentation, presentation, &AppState::recorderPresentationChanged);
}

void AppState::setQuickExportSession(std::optional<QuickExportSession> session)
{
    publish(this, m_quickExportSession, std::move(session), &AppState::quickExportSessionChanged);
}

void AppState::setOpenEditorPackageURL(std::optional<std::filesystem::path> packageURL)
{
    publish(this, m_openEditorPackageURL, std::move(packageURL), &AppState::openEditorPackageURLChanged);
}

void AppState::setPendingRecordingRequest(std::optional<CaptureSourceKind> kind)
{
    publish(this, m_pendingRecordingRequest, kind, &AppState::pendingRecordingRequestChanged);
}

void AppState::setPendingSettingsCategory(std::optional<SettingsCategory> category)
{
    publish(this, m_pendingSettingsCategory, category, &AppState::pendingSettingsCategoryChanged);
}

void AppState::setOpenEditorDocument(ProjectDocument* document)
{
    if (m_openEditorDocument)
        disconnect(m_openEditorDocument, &QObject::destroyed, this, nullptr);
    m_openEditorDocument = document;
    if (document)
        connect(document, &QObject::destroyed, this, [this] {
            m_openEditorDocument = nullptr;
            emit openEditorDocumentChanged();
        });
    emit openEditorDocumentChanged();
}

void AppState::openEditor(std::filesystem::path packageURL, std::optional<RecordingCompletionReport> report)
{
    setQuickExportSession(std::nullopt);
    setOpenEditorPackageURL(packageURL);
    // Reload at once: the model's own reload on the change notification comes later.
    m_recentProjects.store().record(packageURL);
    m_recentProjects.reload();
    setScreen(EditorScreen{packageURL, std::move(report)});
}

void AppState::showRecorder(std::optional<CaptureSourceKind> kind)
{
    setQuickExportSession(std::nullopt);
    setPendingRecordingRequest(kind);
    setScreen(RecorderScreen{});
}

void AppState::showQuickExport(std::filesystem::path packageURL, std::optional<RecordingCompletionReport> report)
{
    setScreen(RecorderScreen{});
    setQuickExportSession(QuickExportSession{std::move(packageURL), std::move(report)});
}

} // namespace pal
