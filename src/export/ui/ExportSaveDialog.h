#pragma once

#include "export/ui/ExportFlow.h"

#include <QFileDialog>

namespace pal {

// The save dialog of an export: one file type, the proposed name, and the format's extension put
// on the chosen name before the dialog asks about replacing a file, so the file the export
// replaces is always the one the user confirmed ("Demo.mov" for an MP4 becomes "Demo.mp4" and is
// asked about as such). Opens without blocking the application.
class ExportSaveDialog : public QFileDialog {
    Q_OBJECT
public:
    ExportSaveDialog(const SaveDestinationRequest& request, QWidget* parent);

    // The chosen name with the format's extension.
    static QString withFormatExtension(const QString& path, ExportFormat format);

public slots:
    void accept() override;

private:
    ExportFormat m_format;
};

// Answers each request with an ExportSaveDialog over `parent`, opened with open().
SaveDestinationChooser exportSaveDialogChooser(QWidget* parent);

} // namespace pal
