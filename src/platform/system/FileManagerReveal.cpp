#include "platform/system/FileManagerReveal.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QUrl>

namespace pal {
namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");

QUrl fileUrl(const std::filesystem::path& path)
{
    return QUrl::fromLocalFile(QString::fromStdString(path.string()));
}

} // namespace

void revealInFileManager(const std::filesystem::path& item)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool hasFileManager = bus.isConnected() && bus.interface()
                                && bus.interface()->isServiceRegistered(fileManagerService).value();
    if (hasFileManager) {
        QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           fileManagerService, QStringLiteral("ShowItems"));
        call << QStringList{fileUrl(item).toString()} << QString();
        if (bus.send(call))
            return;
    }
    QDesktopServices::openUrl(fileUrl(item.parent_path()));
}

} // namespace pal
