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

// A file manager running on the session bus, or one the bus starts when asked: desktops install
// theirs that way, and it often isn't running until a folder window first opens.
bool fileManagerAnswers(const QDBusConnection& bus)
{
    const QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
    if (!names)
        return false;
    return names->isServiceRegistered(fileManagerService).value()
           || names->activatableServiceNames().value().contains(fileManagerService);
}

} // namespace

void revealInFileManager(const std::filesystem::path& item)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (fileManagerAnswers(bus)) {
        QDBusMessage call = QDBusMessage::createMethodCall(fileManagerService, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           fileManagerService, QStringLiteral("ShowItems"));
        call << QStringList{fileUrl(item).toString()} << QString();
        if (bus.send(call))
            return;
    }
    QDesktopServices::openUrl(fileUrl(item.parent_path()));
}

} // namespace pal
