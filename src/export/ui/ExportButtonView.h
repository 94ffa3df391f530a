#pragma once

#include "appstate/AppMenuCommand.h"
#include "export/ExportCoordinator.h"
#include "export/ui/ExportFlow.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;
class QLabel;
class QMessageBox;

namespace pal {

class ExportSettingsForm;
class ExportSettingsStore;
class NotificationCenter;
class ProgressRing;
class ProjectDocument;

// The editor's export control. It owns the editor's one export and shows it in place: "Export"
// while idle, the progress with "Cancel", the result with "Show in File Manager" and "Done", the
// failure with "Try Again", or the cancellation with "Dismiss". "Export" opens the options
// popover (the settings form, "Copy Export" and "Export to File"); a GIF longer than a minute asks
// first. The menu commands to export reach it through the notification centre.
class ExportButtonView : public QWidget {
    Q_OBJECT
public:
    // `runner` runs the pipelines (the product's when empty). Services left empty are the
    // product's: a save dialog over this view, the clipboard and the staging folder.
    ExportButtonView(ProjectDocument& document, ExportSettingsStore& settings, ExportPipelineRunner runner,
                     NotificationCenter& notifications, ExportFlowServices services = {}, QWidget* parent = nullptr);
    ~ExportButtonView() override;

    ExportCoordinator& coordinator() { return m_coordinator; }
    const ExportFlow& flow() const { return *m_flow; }

    // What the control shows now, as a person reads it: the texts of its row, left to right.
    QStringList rowTexts() const;
    // The row's button with this text, if shown.
    QAbstractButton* rowButton(const QString& text) const;

    bool isShowingOptions() const;
    void showOptions();
    void hideOptions();
    // The options popover's parts, while it is open.
    QWidget* optionsPopover() const;
    ExportSettingsForm* optionsForm() const;
    QAbstractButton* optionsButton(const QString& text) const;
    // The "Large GIF" alert, while it is up.
    QMessageBox* largeGIFAlert() const;

private:
    void requestExport(ExportAction action);
    void handleMenuCommand(AppMenuCommand command);
    void showState();
    void rebuildRow();

    ProjectDocument& m_document;
    ExportSettingsStore& m_settings;
    ExportCoordinator m_coordinator;
    std::unique_ptr<ExportFlow> m_flow;
    QWidget* m_row = nullptr;
    int m_shownKind = -1;
    ProgressRing* m_ring = nullptr;
    QLabel* m_percent = nullptr;
    QPointer<QWidget> m_popover;
    QPointer<QMessageBox> m_alert;
};

} // namespace pal
