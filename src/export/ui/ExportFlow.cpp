#include "export/ui/ExportFlow.h"

#include "export/ExportClipboard.h"
#include "export/QuickExportStaging.h"
#include "export/ui/ExportPresentation.h"
#include "platform/log/AppLog.h"

#include <QPointer>

namespace pal {

const QString ExportFlow::largeGIFTitle = QStringLiteral("Large GIF");
const QString ExportFlow::largeGIFMessage =
    QStringLiteral("GIFs longer than 60 seconds can take significantly longer to export and produce very large files.");

ExportFlow::ExportFlow(ExportCoordinator& coordinator, ExportSettingsStore& settings,
                       std::function<std::optional<ExportSubject>()> subject, ExportFlowLogTexts logTexts,
                       ExportFlowServices services, bool subjectOfDialogOpening, QObject* parent)
    : QObject(parent)
    , m_coordinator(coordinator)
    , m_settings(settings)
    , m_subject(std::move(subject))
    , m_logTexts(logTexts)
    , m_services(std::move(services))
    , m_subjectOfDialogOpening(subjectOfDialogOpening)
{
    if (!m_services.putFileOnClipboard)
        m_services.putFileOnClipboard = [](const std::filesystem::path& file) { return pal::putFileOnClipboard(file); };
    if (!m_services.stagingFile)
        m_services.stagingFile = [](const std::filesystem::path& package, ExportFormat format) {
            return quickExportFileURL(package, format);
        };
    connect(&m_coordinator, &ExportCoordinator::stateChanged, this, [this] {
        copyFinishedExportIfNeeded();
        emit changed();
    });
}

void ExportFlow::perform(ExportAction action, bool bypassingLongGIFWarning)
{
    // One export at a time: while one runs or its outcome is shown, the actions do nothing.
    if (!m_coordinator.state().is<ExportState::Idle>())
        return;
    const std::optional<ExportSubject> subject = m_subject();
    if (!subject)
        return;
    if (!bypassingLongGIFWarning
        && needsLongGIFConfirmation(m_settings.format(), editedTimelineDuration(subject->project))) {
        m_pendingAction = action;
        m_isShowingLongGIFWarning = true;
        emit changed();
        return;
    }
    if (action == ExportAction::file) {
        m_completedWasCopy = false;
        exportToFile();
    } else {
        exportToClipboard();
    }
    emit changed();
}

void ExportFlow::confirmPendingAction()
{
    const std::optional<ExportAction> pending = m_pendingAction;
    m_isShowingLongGIFWarning = false;
    if (pending)
        perform(*pending, true);
    m_pendingAction.reset();
    emit changed();
}

void ExportFlow::cancelPendingAction()
{
    m_isShowingLongGIFWarning = false;
    m_pendingAction.reset();
    emit changed();
}

void ExportFlow::exportToFile()
{
    const std::optional<ExportSubject> subject = m_subject();
    if (!subject || !m_services.chooseSaveDestination || m_isChoosingDestination)
        return;
    const ExportFormat format = m_settings.format();
    std::optional<ExportSubject> kept;
    if (m_subjectOfDialogOpening)
        kept = subject;
    m_isChoosingDestination = true;
    m_services.chooseSaveDestination(
        {proposedExportFileName(subject->packageURL, format), format},
        [self = QPointer<ExportFlow>(this), kept = std::move(kept)](std::optional<std::filesystem::path> chosen) {
            if (!self)
                return;
            self->m_isChoosingDestination = false;
            if (chosen) {
                const std::optional<ExportSubject> now = kept ? kept : self->m_subject();
                if (now) {
                    self->m_shouldCopyFinishedExport = false;
                    self->m_copyRefused = false;
                    self->startExport(*now, std::move(*chosen));
                }
            }
            emit self->changed();
        });
}

void ExportFlow::exportToClipboard()
{
    const std::optional<ExportSubject> subject = m_subject();
    if (!subject)
        return;
    auto staging = m_services.stagingFile(subject->packageURL, m_settings.format());
    if (!staging) {
        AppLog::error(LogCategory::exportRender, m_logTexts.stagingFailed, {staging.error().message()});
        return;
    }
    m_shouldCopyFinishedExport = true;
    m_copyRefused = false;
    startExport(*subject, std::move(*staging));
}

void ExportFlow::startExport(const ExportSubject& subject, std::filesystem::path outputURL)
{
    m_coordinator.start(subject.project, subject.packageURL, m_settings.configuration(std::move(outputURL)));
}

void ExportFlow::copyFinishedExportIfNeeded()
{
    const auto* finished = m_coordinator.state().as<ExportState::Finished>();
    if (!finished || !m_shouldCopyFinishedExport)
        return;
    m_shouldCopyFinishedExport = false;
    // A refused copy must not read "Copied": the file is there, but not on the clipboard.
    m_completedWasCopy = m_services.putFileOnClipboard(finished->result.url);
    m_copyRefused = !m_completedWasCopy;
    if (m_copyRefused)
        AppLog::error(LogCategory::exportRender, m_logTexts.clipboardRefused);
}

} // namespace pal
