#include "platform/capture/PortalRequest.h"

#include "platform/capture/detail/PortalResponse.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QPointer>

#include <unistd.h>

#include <atomic>

namespace pal {
namespace {

constexpr const char* requestInterface = "org.freedesktop.portal.Request";

// The portal names its request objects after the caller's unique bus name: ":1.42" becomes "1_42".
QString senderPart(const QDBusConnection& bus)
{
    QString name = bus.baseService();
    if (name.startsWith(QLatin1Char(':')))
        name.remove(0, 1);
    return name.replace(QLatin1Char('.'), QLatin1Char('_'));
}

} // namespace

bool isPortalMissing(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
    case QDBusError::UnknownObject:
    case QDBusError::Disconnected:
        return true;
    default:
        return false;
    }
}

struct PortalRequester::Pending {
    QPointer<detail::PortalResponse> response;
    QString requestPath;
};

PortalRequester::PortalRequester(QString service) : m_service(std::move(service)), m_pending(std::make_shared<Pending>()) {}

PortalRequester::~PortalRequester()
{
    withdraw();
}

QString PortalRequester::nextToken()
{
    static std::atomic<unsigned> counter = 0;
    return QStringLiteral("pallastrome%1_%2").arg(::getpid()).arg(++counter);
}

void PortalRequester::withdraw()
{
    if (!m_pending->response)
        return;
    auto close = QDBusMessage::createMethodCall(m_service, m_pending->requestPath, QString::fromLatin1(requestInterface),
                                                QStringLiteral("Close"));
    QDBusConnection::sessionBus().send(close);
    m_pending->response->withdraw();
}

QCoro::Task<PortalReply> PortalRequester::request(QString interface, QString method, QList<QVariant> arguments,
                                                  QVariantMap options)
{
    using Outcome = PortalReply::Outcome;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return PortalReply{Outcome::missing, {}, "There is no session bus."};
    const QString service = m_service;
    const std::shared_ptr<Pending> pending = m_pending;

    // Subscribed before the call: a quick portal may answer before the call returns.
    const QString token = nextToken();
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(senderPart(bus), token);
    options.insert(QStringLiteral("handle_token"), token);
    detail::PortalResponse response;
    const auto subscribe = [&](const QString& at) {
        bus.connect(service, at, QString::fromLatin1(requestInterface), QStringLiteral("Response"), &response,
                    SLOT(handleResponse(uint, QVariantMap)));
    };
    const auto unsubscribe = [&](const QString& at) {
        bus.disconnect(service, at, QString::fromLatin1(requestInterface), QStringLiteral("Response"), &response,
                       SLOT(handleResponse(uint, QVariantMap)));
    };
    subscribe(path);
    pending->response = &response;
    pending->requestPath = path;

    auto message = QDBusMessage::createMethodCall(service, QString::fromLatin1(portalDesktopPath), interface, method);
    arguments.append(options);
    message.setArguments(arguments);
    QDBusPendingCall call = bus.asyncCall(message, -1);
    co_await call;
    const QDBusPendingReply<QDBusObjectPath> reply = call;
    QString answeredPath = path;
    if (reply.isError()) {
        unsubscribe(path);
        pending->response = nullptr;
        const QDBusError error = reply.error();
        co_return PortalReply{isPortalMissing(error) ? Outcome::missing : Outcome::failed, {}, error.message().toStdString()};
    }
    if (reply.value().path() != path) {
        // A portal older than handle tokens picks its own path.
        answeredPath = reply.value().path();
        subscribe(answeredPath);
        pending->requestPath = answeredPath;
    }
    if (!response.isSettled())
        co_await qCoro(&response, &detail::PortalResponse::settled);
    unsubscribe(path);
    if (answeredPath != path)
        unsubscribe(answeredPath);
    pending->response = nullptr;
    if (response.isWithdrawn())
        co_return PortalReply{Outcome::withdrawn, {}, {}};
    const auto& answer = *response.answer();
    switch (answer.code) {
    case 0: co_return PortalReply{Outcome::answered, answer.results, {}};
    case 1: co_return PortalReply{Outcome::denied, {}, {}};
    default: co_return PortalReply{Outcome::failed, {}, "The desktop's portal ended " + method.toStdString() + " with an error."};
    }
}

} // namespace pal
