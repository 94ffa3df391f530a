#pragma once
// The actions behind the export controls, shared by the editor's export button and the
// quick-export panel: the long-GIF confirmation, the save-dialog and clipboard flows into the
// control's own coordinator, and copying a finished clipboard export. Main thread only.

#include "export/ExportCoordinator.h"
#include "export/ExportSettingsStore.h"

#include <QObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

namespace pal {

// `file` saves to a destination the user picks; `clipboard` exports into the staging folder and
// puts the finished file on the clipboard.
enum class ExportAction { file, clipboard };

// What an export is made of: the project as it is and its package.
struct ExportSubject {
    RecordingProject project;
    std::filesystem::path packageURL;
};

// A save dialog's question: the proposed file name and the one file type on offer.
struct SaveDestinationRequest {
    QString proposedName;
    ExportFormat format = ExportFormat::mp4;
};
// Shows a save dialog without blocking and answers once: the confirmed path, or nothing.
using SaveDestinationChooser =
    std::function<void(const SaveDestinationRequest& request, std::function<void(std::optional<std::filesystem::path>)> answer)>;

struct ExportFlowServices {
    SaveDestinationChooser chooseSaveDestination;
    std::function<bool(const std::filesystem::path&)> putFileOnClipboard;
    std::function<std::expected<std::filesystem::path, std::error_code>(const std::filesystem::path& packageURL,
                                                                        ExportFormat format)>
        stagingFile;
};

// The two log lines, which differ between the two controls.
struct ExportFlowLogTexts {
    std::string_view stagingFailed;  // with the error's description as %{public}s
    std::string_view clipboardRefused;
};

class ExportFlow : public QObject {
    Q_OBJECT
public:
    // `subject` is asked when an action starts; nothing starts while it has none. With
    // `subjectOfDialogOpening`, a save confirmed later exports what was there when the dialog
    // opened; otherwise the project of the moment of confirmation. Missing services are the
    // product's: the clipboard and the staging folder (the save chooser must be given).
    ExportFlow(ExportCoordinator& coordinator, ExportSettingsStore& settings,
               std::function<std::optional<ExportSubject>()> subject, ExportFlowLogTexts logTexts,
               ExportFlowServices services, bool subjectOfDialogOpening, QObject* parent = nullptr);

    ExportCoordinator& coordinator() const { return m_coordinator; }

    // Starts the action, unless it is a GIF longer than a minute and the confirmation is not
    // bypassed: then it waits as the pending action with the warning shown.
    void perform(ExportAction action, bool bypassingLongGIFWarning = false);
    // "Continue" of the warning: performs the pending action, bypassing the check.
    void confirmPendingAction();
    // "Cancel" of the warning: nothing starts.
    void cancelPendingAction();

    bool isShowingLongGIFWarning() const { return m_isShowingLongGIFWarning; }
    std::optional<ExportAction> pendingAction() const { return m_pendingAction; }
    bool shouldCopyFinishedExport() const { return m_shouldCopyFinishedExport; }
    // The last finished export went onto the clipboard; a refused copy reads as a plain export.
    bool completedWasCopy() const { return m_completedWasCopy; }
    // The last finished clipboard export could not be put on the clipboard.
    bool copyRefused() const { return m_copyRefused; }
    // A save dialog of this flow is open.
    bool isChoosingDestination() const { return m_isChoosingDestination; }

    static const QString largeGIFTitle;
    static const QString largeGIFMessage;

signals:
    // Any of the flags above, or the coordinator's state (after a finished copy is handled).
    void changed();

private:
    void exportToFile();
    void exportToClipboard();
    void startExport(const ExportSubject& subject, std::filesystem::path outputURL);
    void copyFinishedExportIfNeeded();

    ExportCoordinator& m_coordinator;
    ExportSettingsStore& m_settings;
    std::function<std::optional<ExportSubject>()> m_subject;
    ExportFlowLogTexts m_logTexts;
    ExportFlowServices m_services;
    bool m_subjectOfDialogOpening;
    bool m_isShowingLongGIFWarning = false;
    std::optional<ExportAction> m_pendingAction;
    bool m_shouldCopyFinishedExport = false;
    bool m_completedWasCopy = false;
    bool m_isChoosingDestination = false;
    bool m_copyRefused = false;
};

} // namespace pal
