#include "platform/system/FileManagerReveal.h"

#include "support/EventLoopWait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace pal {
namespace {

using namespace std::chrono_literals;
using testing::waitFor;

const QString fileManagerName = QStringLiteral("org.freedesktop.FileManager1");

// A session bus of the test's own, which starts the services described in `services` on demand.
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const QString& folder) : m_folder(folder)
    {
        QFile config(folder + "/bus.conf");
        if (!config.open(QIODevice::WriteOnly))
            return;
        // The desktop's own session bus settings, with the services here looked up first.
        config.write(QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                                    "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                    "<busconfig><servicedir>%1/services</servicedir>"
                                    "<include>/usr/share/dbus-1/session.conf</include></busconfig>\n")
                         .arg(folder)
                         .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                        QStringLiteral("--print-address=1")});
        if (m_daemon.waitForReadyRead(30000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        m_daemon.terminate();
        m_daemon.waitForFinished(10000);
    }
    QString address() const { return m_address; }
    QString error() { return m_daemon.errorString() + QString::fromUtf8(m_daemon.readAllStandardError()); }

    // A service the bus runs when a message is sent to `name`: here a shell command.
    bool describeService(const QString& name, const QString& command) const
    {
        std::filesystem::create_directories((m_folder + "/services").toStdString());
        QFile file(m_folder + "/services/" + name + ".service");
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sh -c \"%2\"\n").arg(name, command).toUtf8());
        return true;
    }

private:
    QString m_folder;
    QProcess m_daemon;
    QString m_address;
};

// The file manager's side of ShowItems: which items it was asked to show.
class FileManager final : public QDBusVirtualObject {
public:
    QStringList shown;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != fileManagerName || message.member() != QStringLiteral("ShowItems"))
            return false;
        shown = message.arguments().value(0).toStringList();
        connection.send(message.createReply());
        return true;
    }
};

// The item goes to the desktop's file manager whether it is running already or the bus starts it
// for the call, as desktops install theirs; only without either does the folder open instead.
TEST(FileManagerReveal, AsksTheFileManagerRunningOrStartedByTheBus)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    PrivateSessionBus bus(folder.path());
    ASSERT_FALSE(bus.address().isEmpty()) << bus.error().toStdString();
    // This process's session bus, before anything here first connects to one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
    QDBusConnection session = QDBusConnection::sessionBus();
    ASSERT_TRUE(session.isConnected()) << session.lastError().message().toStdString();
    const std::filesystem::path item = std::filesystem::path(folder.path().toStdString()) / "Demo.pallastrome";

    // Not running, but the bus knows how to start it: the call starts it.
    const QString started = folder.path() + "/started";
    ASSERT_TRUE(bus.describeService(fileManagerName, "echo started > " + started));
    QDBusMessage reload = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                         QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig"));
    ASSERT_NE(session.call(reload).type(), QDBusMessage::ErrorMessage);
    ASSERT_TRUE(waitFor([&] { return session.interface()->activatableServiceNames().value().contains(fileManagerName); }, 30s));
    ASSERT_FALSE(session.interface()->isServiceRegistered(fileManagerName).value());
    revealInFileManager(item);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(started); }, 30s)) << "the file manager wasn't started";

    // Running: it is asked to show the item itself, not its folder.
    FileManager fileManager;
    ASSERT_TRUE(session.registerVirtualObject(QStringLiteral("/org/freedesktop/FileManager1"), &fileManager));
    ASSERT_TRUE(session.registerService(fileManagerName));
    revealInFileManager(item);
    ASSERT_TRUE(waitFor([&] { return !fileManager.shown.isEmpty(); }, 30s)) << "the file manager wasn't asked";
    EXPECT_EQ(fileManager.shown, QStringList{QUrl::fromLocalFile(QString::fromStdString(item.string())).toString()});
    session.unregisterService(fileManagerName);
    session.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
}

} // namespace
} // namespace pal
