#include "platform/system/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace pal {

namespace {

constexpr qint64 maxRequestBytes = 8192;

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

SingleInstance::SingleInstance(QString name, QObject* parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::forward(const InstanceRequest& request, int timeoutMilliseconds) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMilliseconds))
        return false;
    const auto line = request.encode();
    socket.write(line.data(), qint64(line.size()));
    if (!socket.waitForBytesWritten(timeoutMilliseconds))
        return false;
    // The running instance closes the connection once it has read the request.
    socket.waitForDisconnected(timeoutMilliseconds);
    return true;
}

bool SingleInstance::listen()
{
    m_server = std::make_unique<QLocalServer>();
    // Only this user may connect (the socket lives in the user's runtime folder as well).
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_name)) {
        // A socket left by a crashed instance: nobody answers it, so it can go.
        QLocalSocket probe;
        probe.connectToServer(m_name);
        if (probe.waitForConnected(500))
            return false;
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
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
