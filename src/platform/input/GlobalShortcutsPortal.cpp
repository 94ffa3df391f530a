#include "platform/input/GlobalShortcutsPortal.h"

#include "platform/capture/PortalRequest.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>

namespace pal {
namespace {

constexpr const char* shortcutsInterface = "org.freedesktop.portal.GlobalShortcuts";

// One shortcut as the portal's methods carry it: (sa{sv}).
struct ShortcutEntry {
    QString id;
    QVariantMap properties;
};

} // namespace
} // namespace pal

Q_DECLARE_METATYPE(pal::ShortcutEntry)

namespace pal {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const ShortcutEntry& entry)
{
    argument.beginStructure();
    argument << entry.id << entry.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ShortcutEntry& entry)
{
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<ShortcutEntry>();
        qDBusRegisterMetaType<QList<ShortcutEntry>>();
        return true;
    }();
    (void)registered;
}

} // namespace

QString portalTrigger(QChar key, bool control, bool alt, bool shift, bool logo)
{
    static const QHash<QChar, QString> named{
        {u' ', QStringLiteral("space")},        {u'-', QStringLiteral("minus")},      {u'=', QStringLiteral("equal")},
        {u'[', QStringLiteral("bracketleft")},  {u']', QStringLiteral("bracketright")}, {u';', QStringLiteral("semicolon")},
        {u'\'', QStringLiteral("apostrophe")},  {u',', QStringLiteral("comma")},      {u'.', QStringLiteral("period")},
        {u'/', QStringLiteral("slash")},        {u'\\', QStringLiteral("backslash")}, {u'`', QStringLiteral("grave")},
    };
    const QChar lowered = key.toLower();
    QString name;
    if ((lowered >= u'a' && lowered <= u'z') || (lowered >= u'0' && lowered <= u'9'))
        name = lowered;
    else
        name = named.value(lowered);
    if (name.isEmpty())
        return {};
    QStringList parts;
    if (control)
        parts << QStringLiteral("CTRL");
    if (alt)
        parts << QStringLiteral("ALT");
    if (shift)
        parts << QStringLiteral("SHIFT");
    if (logo)
        parts << QStringLiteral("LOGO");
    parts << name;
    return parts.join(QLatin1Char('+'));
}

GlobalShortcutsPortal::GlobalShortcutsPortal(QString service, QObject* parent)
    : QObject(parent), m_service(std::move(service)), m_requester(std::make_unique<PortalRequester>(m_service))
{
    registerTypes();
    QDBusConnection::sessionBus().connect(m_service, QString::fromLatin1(portalDesktopPath), QString::fromLatin1(shortcutsInterface),
                                          QStringLiteral("Activated"), this, SLOT(handleActivated(QDBusMessage)));
}

GlobalShortcutsPortal::~GlobalShortcutsPortal()
{
    closeSession();
}

bool GlobalShortcutsPortal::isAvailable(int timeoutMs) const
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto message = QDBusMessage::createMethodCall(m_service, QString::fromLatin1(portalDesktopPath),
                                                  QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QString::fromLatin1(shortcutsInterface) << QStringLiteral("version");
    const QDBusMessage reply = bus.call(message, QDBus::Block, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void GlobalShortcutsPortal::closeSession()
{
    if (m_session.isEmpty())
        return;
    auto close = QDBusMessage::createMethodCall(m_service, m_session, QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close"));
    QDBusConnection::sessionBus().send(close);
    m_session.clear();
}

QCoro::Task<std::expected<QStringList, QString>> GlobalShortcutsPortal::bind(std::vector<PortalShortcut> shortcuts)
{
    // A session binds once: new bindings need a new session.
    m_requester->withdraw();
    closeSession();
    const QString interface = QString::fromLatin1(shortcutsInterface);
    QVariantMap sessionOptions;
    sessionOptions.insert(QStringLiteral("session_handle_token"), PortalRequester::nextToken());
    auto creating = m_requester->request(interface, QStringLiteral("CreateSession"), {}, sessionOptions);
    const PortalReply created = co_await creating;
    if (created.outcome != PortalReply::Outcome::answered)
        co_return std::unexpected(created.outcome == PortalReply::Outcome::missing
                                      ? QStringLiteral("This desktop offers no global shortcuts.")
                                      : QStringLiteral("The desktop refused the shortcuts."));
    const QString session = created.results.value(QStringLiteral("session_handle")).toString();
    if (session.isEmpty())
        co_return std::unexpected(QStringLiteral("The desktop opened no shortcut session."));
    m_session = session;

    QList<ShortcutEntry> entries;
    for (const PortalShortcut& shortcut : shortcuts) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        if (!shortcut.preferredTrigger.isEmpty())
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        entries.append({shortcut.id, properties});
    }
    auto binding = m_requester->request(interface, QStringLiteral("BindShortcuts"),
                                        {QVariant::fromValue(QDBusObjectPath(session)), QVariant::fromValue(entries), QString()}, {});
    const PortalReply bound = co_await binding;
    if (bound.outcome != PortalReply::Outcome::answered)
        co_return std::unexpected(bound.outcome == PortalReply::Outcome::denied ? QStringLiteral("The shortcuts were not allowed.")
                                                                               : QStringLiteral("The desktop refused the shortcuts."));
    QStringList ids;
    const QVariant answered = bound.results.value(QStringLiteral("shortcuts"));
    if (answered.canConvert<QDBusArgument>()) {
        const QList<ShortcutEntry> list = qdbus_cast<QList<ShortcutEntry>>(answered.value<QDBusArgument>());
        for (const ShortcutEntry& entry : list)
            ids << entry.id;
    }
    co_return ids;
}

void GlobalShortcutsPortal::handleActivated(const QDBusMessage& message)
{
    // Activated(o session, s shortcut, t timestamp, a{sv} options): only this session's shortcuts count.
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || m_session.isEmpty())
        return;
    if (qdbus_cast<QDBusObjectPath>(arguments.at(0)).path() == m_session)
        emit activated(arguments.at(1).toString());
}

} // namespace pal
