#include "platform/system/SingleInstance.h"

#include "platform/system/Paths.h"

#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pal {

namespace {

// "open" and a path: a path longer than the system allows is no request.
constexpr qint64 maxRequestBytes = 8192;

bool isOwnUser(qintptr descriptor)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

} // namespace

std::string InstanceRequest::encode() const
{
    return kind == Kind::show ? std::string("show\n") : "open " + package.string() + "\n";
}

std::optional<InstanceRequest> InstanceRequest::decode(std::string_view line)
{
    if (line.ends_with('\n'))
        line.remove_suffix(1);
    if (line == "show")
        return InstanceRequest{};
    constexpr std::string_view open = "open ";
    if (!line.starts_with(open))
        return std::nullopt;
    const std::filesystem::path package(std::string(line.substr(open.size())));
    if (!package.is_absolute() || line.find('\0') != std::string_view::npos || line.find('\n') != std::string_view::npos)
        return std::nullopt;
    return InstanceRequest{Kind::open, package.lexically_normal()};
}

namespace {

// Keeps to letters, digits, '.' and '-': a display name such as ":0" or "host:10.0" becomes a file name.
QString fileNamePart(QString text)
{
    for (QChar& c : text)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            c = QLatin1Char('_');
    return text;
}

} // namespace

QString SingleInstance::defaultName()
{
    const QByteArray display = qgetenv("DISPLAY");
    return QStringLiteral("app.pallastrome.") + fileNamePart(display.isEmpty() ? QStringLiteral("none") : QString::fromLocal8Bit(display));
}

std::filesystem::path SingleInstance::runtimeFolder() { return privateRuntimeFolder(); }

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
{
    if (const auto folder = runtimeFolder(); !folder.empty() && !name.contains(QLatin1Char('/')))
        m_path = folder / fileNamePart(name).toStdString();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forward(const InstanceRequest& request, int timeoutMilliseconds) const
{
    if (m_path.empty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(m_path.string()));
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    const auto line = request.encode();
    if (qint64(line.size()) > maxRequestBytes)
        return false;
    socket.write(line.data(), qint64(line.size()));
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    // The running instance closes the connection once it has read the request.
    socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool SingleInstance::listen()
{
    if (m_path.empty())
        return false;
    const QString path = QString::fromStdString(m_path.string());
    // Something already there: a socket left by a crashed instance (nobody answers it) can go; a
    // running instance's socket, or a file or folder of that name, stays. (The server puts its
    // socket in place by renaming, which would replace anything.)
    if (struct stat status {}; ::lstat(m_path.c_str(), &status) == 0) {
        if (!S_ISSOCK(status.st_mode))
            return false;
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(500) || ::unlink(m_path.c_str()) != 0)
            return false;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path))
        return false;
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // Only this user's own launches are heard.
            if (!isOwnUser(socket->socketDescriptor())) {
                socket->abort();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->bytesAvailable() > maxRequestBytes) {
                    socket->abort();
                    return;
                }
                if (!socket->canReadLine())
                    return;
                const auto line = socket->readLine(maxRequestBytes).toStdString();
                if (const auto request = InstanceRequest::decode(line))
                    emit requestReceived(*request);
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

} // namespace pal
