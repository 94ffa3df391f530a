#include "editor/inspectors/support/ClipboardImports.h"

#include "platform/system/Paths.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextEdit>

namespace pal {

namespace {

constexpr qint64 stagedPictureLifetimeSeconds = 3600;

} // namespace

PastedFiles pastedFiles(const QMimeData* data, bool takesPictures)
{
    PastedFiles pasted;
    if (!data)
        return pasted;
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                pasted.files.emplace_back(url.toLocalFile().toStdString());
        if (!pasted.files.empty())
            return pasted;
    }
    if (!takesPictures || !data->hasImage())
        return pasted;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return pasted;
    // The picture is often a screenshot: it waits in a folder of this user's alone, not in the
    // temporary folder that every user of the machine can read.
    const std::filesystem::path staging = privateSubfolder(privateRuntimeFolder(), "PallastromePasteboard");
    if (staging.empty()) {
        pasted.error = QCoreApplication::translate("pal::ClipboardImports",
                                                   "The pasted picture couldn't be kept: no folder of yours alone could be made for it.");
        return pasted;
    }
    const QString folder = QString::fromStdString(staging.string());
    // Pictures pasted long ago have been copied into their packages.
    const QDateTime expired = QDateTime::currentDateTime().addSecs(-stagedPictureLifetimeSeconds);
    for (const QFileInfo& old : QDir(folder).entryInfoList({QStringLiteral("pasted-*.png")}, QDir::Files))
        if (old.lastModified() < expired)
            QFile::remove(old.absoluteFilePath());
    const QString path =
        QDir(folder).filePath(QStringLiteral("pasted-%1.png").arg(QDateTime::currentMSecsSinceEpoch()));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        pasted.error = QCoreApplication::translate("pal::ClipboardImports", "The pasted picture couldn't be kept: %1")
                           .arg(file.errorString());
        return pasted;
    }
    pasted.files.emplace_back(path.toStdString());
    return pasted;
}

QString nothingToPasteNotice()
{
    return QCoreApplication::translate("pal::ClipboardImports", "Nothing on the clipboard fits here.");
}

bool isPasteForPlaceUnderPointer(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !static_cast<const QKeyEvent*>(event)->matches(QKeySequence::Paste))
        return false;
    const QWidget* focus = QApplication::focusWidget();
    return !(qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus)
             || qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus));
}

} // namespace pal
