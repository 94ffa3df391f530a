#include "platform/capture/ScreenCastPortal.h"

#include "platform/capture/PortalRequest.h"

#include <QCoroDBusPendingCall>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingReply>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>


namespace pal {
namespace {

constexpr const char* screenCastInterface = "org.freedesktop.portal.ScreenCast";
constexpr const char* sessionInterface = "org.freedesktop.portal.Session";

using Kind = ScreenCastPortalError::Kind;

ScreenCastPortalError missing()
{
    return {Kind::missing, screenCastPortalMissingExplanation};
}

// Errors of a call: a portal that isn't there (or lacks screen casting) differs from one that failed.
ScreenCastPortalError callError(const QDBusError& error)
{
    if (isPortalMissing(error))
        return missing();
    return {Kind::failed, "The desktop's screen-sharing portal failed: " + error.message().toStdString()};
}

ScreenCastPortalError replyError(const PortalReply& reply, const QString& method)
{
    using Outcome = PortalReply::Outcome;
    switch (reply.outcome) {
    case Outcome::missing: return missing();
    case Outcome::denied: return {Kind::denied, "Screen sharing was not allowed."};
    case Outcome::withdrawn: return {Kind::cancelled, "The request was withdrawn."};
    case Outcome::answered:
    case Outcome::failed: break;
    }
    return {Kind::failed, reply.description.empty() ? "The desktop couldn't share the screen (" + method.toStdString() + ")."
                                                    : reply.description};
}

std::optional<std::int32_t> intOf(const QVariant& value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<std::int32_t>(number) : std::nullopt;
}

// A pair of integers, (ii), as the portal sends positions and sizes.
bool readPair(const QVariant& value, std::optional<std::int32_t>& first, std::optional<std::int32_t>& second)
{
    if (!value.canConvert<QDBusArgument>())
        return false;
    const QDBusArgument argument = value.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::StructureType)
        return false;
    std::int32_t a = 0;
    std::int32_t b = 0;
    argument.beginStructure();
    argument >> a >> b;
    argument.endStructure();
    first = a;
    second = b;
    return true;
}

} // namespace

std::vector<ScreenCastStreamInfo> screenCastStreamsFrom(const QVariant& streams)
{
    std::vector<ScreenCastStreamInfo> result;
    if (!streams.canConvert<QDBusArgument>())
        return result;
    const QDBusArgument argument = streams.value<QDBusArgument>();
    if (argument.currentType() != QDBusArgument::ArrayType)
        return result;
    argument.beginArray();
    while (!argument.atEnd()) {
        if (argument.currentType() != QDBusArgument::StructureType)
            break;
        ScreenCastStreamInfo info;
        QVariantMap properties;
        argument.beginStructure();
        argument >> info.nodeID >> properties;
        argument.endStructure();
        if (const auto type = properties.value(QStringLiteral("source_type")); type.isValid())
            if (const auto value = intOf(type); value && *value > 0)
                info.sourceType = std::uint32_t(*value);
        readPair(properties.value(QStringLiteral("position")), info.x, info.y);
        readPair(properties.value(QStringLiteral("size")), info.width, info.height);
        result.push_back(info);
    }
    argument.endArray();
    return result;
}

ScreenCastSession::ScreenCastSession(std::string service, std::string handle)
    : m_service(std::move(service)), m_handle(std::move(handle))
{
}

ScreenCastSession::~ScreenCastSession()
{
    close();
}

void ScreenCastSession::close()
{
    if (m_closed)
        return;
    m_closed = true;
    // Sent without waiting for a reply: closing is safe from any thread and never blocks.
    auto message = QDBusMessage::createMethodCall(QString::fromStdString(m_service), QString::fromStdString(m_handle),
                                                  QString::fromLatin1(sessionInterface), QStringLiteral("Close"));
    QDBusConnection::sessionBus().send(message);
}

ScreenCastPortal::ScreenCastPortal(std::string service)
    : m_service(std::move(service)), m_requester(std::make_unique<PortalRequester>(QString::fromStdString(m_service)))
{
}

ScreenCastPortal::~ScreenCastPortal() = default;

std::expected<ScreenCastCapabilities, ScreenCastPortalError> ScreenCastPortal::capabilities(int timeoutMs) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::unexpected(missing());
    auto message = QDBusMessage::createMethodCall(QString::fromStdString(m_service), QString::fromLatin1(portalDesktopPath),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
    message << QString::fromLatin1(screenCastInterface);
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage)
        return std::unexpected(callError(QDBusError(reply)));
    if (reply.arguments().isEmpty())
        return std::unexpected(missing());
    const QVariantMap properties = qdbus_cast<QVariantMap>(reply.arguments().front());
    if (!properties.contains(QStringLiteral("version")))
        return std::unexpected(missing());
    ScreenCastCapabilities capabilities;
    capabilities.version = properties.value(QStringLiteral("version")).toUInt();
    capabilities.sourceTypes = properties.value(QStringLiteral("AvailableSourceTypes")).toUInt();
    capabilities.cursorModes = properties.value(QStringLiteral("AvailableCursorModes")).toUInt();
    return capabilities;
}

void ScreenCastPortal::cancelPending()
{
    m_requester->withdraw();
}

QCoro::Task<std::expected<ScreenCastGrant, ScreenCastPortalError>> ScreenCastPortal::start(ScreenCastRequest request)
{
    const QString interface = QString::fromLatin1(screenCastInterface);
    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), PortalRequester::nextToken());
    auto creating = m_requester->request(interface, QStringLiteral("CreateSession"), {}, sessionOptions);
    const PortalReply created = co_await creating;
    if (created.outcome != PortalReply::Outcome::answered)
        co_return std::unexpected(replyError(created, QStringLiteral("CreateSession")));
    const QString handle = created.results.value(QStringLiteral("session_handle")).toString();
    if (handle.isEmpty())
        co_return std::unexpected(ScreenCastPortalError{Kind::failed, "The portal opened no session."});
    auto session = std::make_shared<ScreenCastSession>(m_service, handle.toStdString());
    const QDBusObjectPath sessionPath(handle);

    QVariantMap selection;
    selection.insert(QStringLiteral("types"), QVariant::fromValue(std::uint32_t(request.sourceType)));
    selection.insert(QStringLiteral("multiple"), false);
    selection.insert(QStringLiteral("cursor_mode"), QVariant::fromValue(std::uint32_t(request.cursorMode)));
    if (request.remember)
        selection.insert(QStringLiteral("persist_mode"), QVariant::fromValue(std::uint32_t(2)));
    if (request.restoreToken && !request.restoreToken->empty())
        selection.insert(QStringLiteral("restore_token"), QString::fromStdString(*request.restoreToken));
    auto selecting = m_requester->request(interface, QStringLiteral("SelectSources"), {QVariant::fromValue(sessionPath)}, selection);
    const PortalReply selected = co_await selecting;
    if (selected.outcome != PortalReply::Outcome::answered)
        co_return std::unexpected(replyError(selected, QStringLiteral("SelectSources")));

    auto starting = m_requester->request(interface, QStringLiteral("Start"), {QVariant::fromValue(sessionPath), QString()}, {});
    const PortalReply started = co_await starting;
    if (started.outcome != PortalReply::Outcome::answered)
        co_return std::unexpected(replyError(started, QStringLiteral("Start")));

    ScreenCastGrant grant;
    grant.streams = screenCastStreamsFrom(started.results.value(QStringLiteral("streams")));
    if (grant.streams.empty())
        co_return std::unexpected(ScreenCastPortalError{Kind::failed, "The desktop shared no stream."});
    if (const QString token = started.results.value(QStringLiteral("restore_token")).toString(); !token.isEmpty())
        grant.restoreToken = token.toStdString();

    QDBusConnection bus = QDBusConnection::sessionBus();
    auto remote = QDBusMessage::createMethodCall(QString::fromStdString(m_service), QString::fromLatin1(portalDesktopPath),
                                                 interface, QStringLiteral("OpenPipeWireRemote"));
    remote.setArguments({QVariant::fromValue(sessionPath), QVariantMap()});
    QDBusPendingCall opening = bus.asyncCall(remote);
    co_await opening;
    const QDBusPendingReply<QDBusUnixFileDescriptor> descriptor = opening;
    if (descriptor.isError())
        co_return std::unexpected(callError(descriptor.error()));
    // The reply's descriptor closes with it; the grant gets a copy of its own.
    grant.pipeWireFd = ::fcntl(descriptor.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (grant.pipeWireFd < 0)
        co_return std::unexpected(ScreenCastPortalError{Kind::failed, "The portal's PipeWire connection couldn't be kept."});
    grant.session = std::move(session);
    co_return grant;
}

} // namespace pal
