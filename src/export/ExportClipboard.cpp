#include "export/ExportClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace pal {

bool putPNGOnClipboard(const QByteArray& png)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    auto* data = new QMimeData;
    data->setData(pngMimeType, png);
    clipboard->setMimeData(data);
    const QMimeData* now = clipboard->mimeData();
    return now && now->data(pngMimeType) == png;
}

bool putFileOnClipboard(const std::filesystem::path& file)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return false;
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(file.string()));
    auto* data = new QMimeData;
    data->setUrls({url});
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
    clipboard->setMimeData(data);
    const QMimeData* now = clipboard->mimeData();
    return now && now->urls() == QList<QUrl>{url};
}

} // namespace pal
