#include "export/ui/ExportSaveDialog.h"

#include "export/ExportSettings.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

namespace pal {

ExportSaveDialog::ExportSaveDialog(const SaveDestinationRequest& request, QWidget* parent)
    : QFileDialog(parent)
    , m_format(request.format)
{
    setWindowTitle(QStringLiteral("Export"));
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // Qt's own dialog, so that the extension is settled before it asks about replacing a file.
    setOption(QFileDialog::DontUseNativeDialog);
    const bool gif = request.format == ExportFormat::gif;
    setNameFilter(gif ? QStringLiteral("GIF image (*.gif)") : QStringLiteral("MPEG-4 movie (*.mp4)"));
    setDefaultSuffix(gif ? QStringLiteral("gif") : QStringLiteral("mp4"));
    const QString videos = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (!videos.isEmpty())
        setDirectory(videos);
    selectFile(request.proposedName);
}

QString ExportSaveDialog::withFormatExtension(const QString& path, ExportFormat format)
{
    ExportConfiguration configuration;
    configuration.format = format;
    configuration.outputURL = path.toStdString();
    return QString::fromStdString(configuration.resolvedOutputURL().string());
}

void ExportSaveDialog::accept()
{
    // The name as typed, made absolute in the shown folder, with the export's extension.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); name && !name->text().isEmpty()) {
        const QString typed = name->text();
        // A typed folder is where to go, not a file name.
        if (QFileInfo(directory().absoluteFilePath(typed)).isDir())
            return QFileDialog::accept();
        const QString fixed = withFormatExtension(typed, m_format);
        if (fixed != typed)
            name->setText(fixed);
    }
    QFileDialog::accept();
}

SaveDestinationChooser exportSaveDialogChooser(QWidget* parent)
{
    return [guard = QPointer<QWidget>(parent)](const SaveDestinationRequest& request,
                                               std::function<void(std::optional<std::filesystem::path>)> answer) {
        auto* dialog = new ExportSaveDialog(request, guard);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
            const QStringList chosen = dialog->selectedFiles();
            if (result == QDialog::Accepted && !chosen.isEmpty())
                answer(std::filesystem::path(chosen.front().toStdString()));
            else
                answer(std::nullopt);
        });
        dialog->open();
    };
}

} // namespace pal
