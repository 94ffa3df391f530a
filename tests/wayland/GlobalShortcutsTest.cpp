// The recording shortcuts through a desktop's global-shortcuts portal. Debian's GNOME and wlroots
// portals have none (the first case shows the one of the test desktop lacks it), so the others
// talk to a stand-in that keeps to the portal's protocol on the same session bus.
#include "appstate/GlobalHotKeyManager.h"
#include "platform/input/GlobalShortcutsPortal.h"
#include "support/EventLoopWait.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>

#include <gtest/gtest.h>

namespace pal {
namespace {

struct FakeShortcut {
    QString id;
    QVariantMap properties;
};

} // namespace
} // namespace pal

Q_DECLARE_METATYPE(pal::FakeShortcut)

namespace pal {
namespace {

QDBusArgument& operator<<(QDBusArgument& argument, const FakeShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, FakeShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

using namespace std::chrono_literals;

// A global-shortcuts portal that binds what it is asked (or refuses, when told to), on its own
// connection to the session bus under a name of its own.
class FakeShortcutsPortal final : public QDBusVirtualObject {
public:
    static constexpr const char* service = "org.pallastrome.test.ShortcutsPortal";

    bool refuses = false;
    std::vector<std::vector<FakeShortcut>> bindings; // what each BindShortcuts asked for
    QString session;

    FakeShortcutsPortal() : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-portal")))
    {
        qDBusRegisterMetaType<FakeShortcut>();
        qDBusRegisterMetaType<QList<FakeShortcut>>();
        m_bus.registerService(QString::fromLatin1(service));
        m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/portal/desktop"), this);
    }
    ~FakeShortcutsPortal() override
    {
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
        m_bus.unregisterService(QString::fromLatin1(service));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
    }

    void activate(const QString& id)
    {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                 QStringLiteral("org.freedesktop.portal.GlobalShortcuts"), QStringLiteral("Activated"));
        signal << QVariant::fromValue(QDBusObjectPath(session)) << id << qulonglong(1) << QVariantMap();
        m_bus.send(signal);
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(1u))));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(message.arguments().constLast());
        QString sender = message.service().mid(1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString request = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                    .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        QVariantMap results;
        std::uint32_t code = 0;
        if (member == QLatin1String("CreateSession")) {
            session = QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
                          .arg(sender, options.value(QStringLiteral("session_handle_token")).toString());
            results.insert(QStringLiteral("session_handle"), session);
        } else if (member == QLatin1String("BindShortcuts")) {
            const auto asked = qdbus_cast<QList<FakeShortcut>>(message.arguments().at(1).value<QDBusArgument>());
            bindings.emplace_back(asked.begin(), asked.end());
            code = refuses ? 1 : 0;
            QList<FakeShortcut> bound;
            for (const FakeShortcut& shortcut : asked)
                bound.append({shortcut.id, {{QStringLiteral("trigger_description"), shortcut.properties.value(QStringLiteral("preferred_trigger"))}}});
            results.insert(QStringLiteral("shortcuts"), QVariant::fromValue(bound));
        } else {
            return false;
        }
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
        auto response = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        response << code << results;
        connection.send(response);
        return true;
    }

private:
    QDBusConnection m_bus;
};

KeyboardShortcutBinding binding(const char* key, std::int64_t modifiers)
{
    return KeyboardShortcutBinding(key, ShortcutModifiers{modifiers});
}

TEST(GlobalShortcuts, TheTestDesktopsPortalHasNoneSoTheShortcutsNeedTheFocus)
{
    EXPECT_FALSE(GlobalShortcutsPortal().isAvailable());
    GlobalHotKeyManager hotKeys;
    EXPECT_EQ(hotKeys.backend(), GlobalHotKeyManager::Backend::focusOnly);
    hotKeys.registerBinding(binding("r", ShortcutModifiers::command | ShortcutModifiers::shift));
    EXPECT_EQ(hotKeys.registrationError(), GlobalHotKeyManager::focusOnlyMessage());
}

TEST(GlobalShortcuts, ThePortalBindsTheThreeShortcutsAndTheirPressesReachTheHandlers)
{
    using M = ShortcutModifiers;
    FakeShortcutsPortal portal;
    GlobalHotKeyManager hotKeys(GlobalHotKeyManager::Backend::shortcutsPortal, QString::fromLatin1(FakeShortcutsPortal::service));
    std::vector<std::string> calls;
    hotKeys.onToggleRecording = [&] { calls.push_back("toggle"); };
    hotKeys.onPauseResume = [&] { calls.push_back("pause"); };
    hotKeys.onAddFlag = [&] { calls.push_back("flag"); };
    hotKeys.registerBinding(binding("r", M::command | M::shift));
    hotKeys.registerSupplementalHotKeys(binding("p", M::command | M::shift), binding("f", M::control));
    EXPECT_FALSE(hotKeys.worksOnlyWithFocus());
    // Each change binds again (an unanswered binding gives way); the last binding holds all three.
    ASSERT_TRUE(testing::waitFor([&] { return !portal.bindings.empty() && portal.bindings.back().size() == 3; }, 30s));
    std::map<QString, QString> triggers;
    for (const FakeShortcut& shortcut : portal.bindings.back())
        triggers[shortcut.id] = shortcut.properties.value(QStringLiteral("preferred_trigger")).toString();
    const std::map<QString, QString> expected{{"toggle-recording", "CTRL+SHIFT+r"},
                                              {"pause-resume-recording", "CTRL+SHIFT+p"},
                                              {"add-recording-flag", "LOGO+f"}};
    EXPECT_EQ(triggers, expected);
    testing::runEventsFor(200ms);
    EXPECT_EQ(hotKeys.registrationError(), std::nullopt);

    portal.activate(QStringLiteral("pause-resume-recording"));
    portal.activate(QStringLiteral("toggle-recording"));
    portal.activate(QStringLiteral("something-else"));
    ASSERT_TRUE(testing::waitFor([&] { return calls.size() == 2; }, 30s));
    testing::runEventsFor(200ms);
    EXPECT_EQ(calls, (std::vector<std::string>{"pause", "toggle"}));
}

TEST(GlobalShortcuts, AShortcutTheDesktopRefusesIsReported)
{
    FakeShortcutsPortal portal;
    portal.refuses = true;
    GlobalHotKeyManager hotKeys(GlobalHotKeyManager::Backend::shortcutsPortal, QString::fromLatin1(FakeShortcutsPortal::service));
    hotKeys.registerBinding(binding("r", ShortcutModifiers::command | ShortcutModifiers::shift));
    ASSERT_TRUE(testing::waitFor([&] { return hotKeys.registrationError().has_value(); }, 30s));
    EXPECT_EQ(hotKeys.registrationError(), QStringLiteral("The shortcuts were not allowed."));
}

} // namespace
} // namespace pal
