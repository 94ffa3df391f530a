#include "export/ui/QuickExportModel.h"

#include "export/ExportPipelines.h"
#include "export/ExportSettingsStore.h"
#include "export/ui/ExportPresentation.h"
#include "platform/log/AppLog.h"
#include "recording/RecordingMediaValidator.h"

#include <QApplication>
#include <QCoroTask>
#include <QWidget>

namespace pal {

const QString QuickExportModel::loadErrorText = QStringLiteral("Couldn't open this recording.");

QuickExportModel::QuickExportModel(AppState& appState, ExportSettingsStore& settings, QuickExportServices services,
                                   QObject* parent)
    : QObject(parent)
    , m_appState(appState)
    , m_settings(settings)
    , m_services(std::move(services))
    , m_coordinator(m_services.runner ? m_services.runner : standardExportRunner())
{
    if (!m_services.isUsableVideo)
        m_services.isUsableVideo = [](const std::filesystem::path& movie) {
            return RecordingMediaValidator::validateVideo(movie).has_value();
        };
    m_flow = std::make_unique<ExportFlow>(
        m_coordinator, m_settings,
        [this]() -> std::optional<ExportSubject> {
            const auto& session = m_appState.quickExportSession();
            if (!m_project || !session)
                return std::nullopt;
            return ExportSubject{*m_project, session->packageURL};
        },
        ExportFlowLogTexts{"Could not prepare quick clipboard export: %{public}s",
                           "Quick export completed but could not be copied to the clipboard"},
        m_services.flow, true);
    connect(m_flow.get(), &ExportFlow::changed, this, &QuickExportModel::changed);
    connect(&m_settings, &ExportSettingsStore::changed, this, &QuickExportModel::changed);
    // A new recording for the panel while it is open: show that one once it has loaded. What the last
    // recording's export came to (ready, failed, cancelled) isn't this one's, so its row starts afresh.
    connect(&m_appState, &AppState::quickExportSessionChanged, this, [this] {
        const auto& session = m_appState.quickExportSession();
        if (session && session->packageURL != m_loadedPackage) {
            m_coordinator.reset();
            loadProject();
        }
        emit changed();
    });
}

QuickExportModel::~QuickExportModel()
{
    m_flow.reset();
}

QuickExportModel::Content QuickExportModel::content() const
{
    if (m_project && m_appState.quickExportSession())
        return Content::main;
    if (m_loadError)
        return Content::loadError;
    return Content::loading;
}

QString QuickExportModel::title() const
{
    const auto& session = m_appState.quickExportSession();
    return session ? packageDisplayName(session->packageURL) : QString();
}

QString QuickExportModel::detailLine() const
{
    const auto& session = m_appState.quickExportSession();
    if (!m_project || !session)
        return {};
    return quickExportDetailLine(m_settings.format(), m_settings.resolution(), *m_project, session->report);
}

QColor QuickExportModel::detailColor() const
{
    const auto& session = m_appState.quickExportSession();
    return quickExportDetailColor(session ? session->report : std::nullopt);
}

bool QuickExportModel::canChangeSettings() const
{
    return m_coordinator.state().is<ExportState::Idle>();
}

void QuickExportModel::loadProject()
{
    const auto& session = m_appState.quickExportSession();
    if (!session)
        return;
    const std::filesystem::path package = session->packageURL;
    QCoro::connect(LoadedEditorProject::load(package, m_services.isUsableVideo), this,
                   [this, package](LoadedEditorProject::Result loaded) {
                       const auto& now = m_appState.quickExportSession();
                       // The session moved on while this package loaded: its own load will answer.
                       if (!now || now->packageURL != package)
                           return;
                       m_loadedPackage = package;
                       if (loaded) {
                           m_project = std::move(loaded->project);
                           m_loadError.reset();
                       } else {
                           AppLog::error(LogCategory::project, "Quick export could not load project: %{public}s",
                                         {loaded.error().description()});
                           m_loadError = loadErrorText;
                       }
                       emit changed();
                   });
}

void QuickExportModel::openInEditor()
{
    const auto session = m_appState.quickExportSession();
    if (!session)
        return;
    m_coordinator.cancel();
    m_appState.openEditor(session->packageURL, session->report);
    closeWindow();
    if (m_services.bringMainWindowForward) {
        m_services.bringMainWindowForward();
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->isVisible() && window->windowTitle() != quickExportWindowTitle
            && !(window->windowFlags() & Qt::Popup)) {
            window->raise();
            window->activateWindow();
            return;
        }
    }
}

void QuickExportModel::dismiss()
{
    closeWindow();
    if (m_appState.quickExportSession())
        m_appState.setQuickExportSession(std::nullopt);
}

void QuickExportModel::handleDisappear()
{
    if (m_coordinator.state().is<ExportState::Exporting>())
        m_coordinator.cancel();
    if (m_appState.quickExportSession())
        m_appState.setQuickExportSession(std::nullopt);
}

void QuickExportModel::closeWindow()
{
    if (m_services.closeWindow) {
        m_services.closeWindow();
        return;
    }
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->isVisible() && window->windowTitle() == quickExportWindowTitle) {
            window->close();
            return;
        }
    }
}

} // namespace pal
