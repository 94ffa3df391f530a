#pragma once
// Key combinations that reach this program wherever the focus is, on a Wayland desktop that offers
// them through its global-shortcuts portal (org.freedesktop.portal.GlobalShortcuts). The desktop has
// the last word: it binds the combination asked for, another one, or asks the user first. Each bind
// replaces what an earlier one bound. Main thread.

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <expected>
#include <memory>
#include <vector>

class QDBusMessage;

namespace pal {

class PortalRequester;

struct PortalShortcut {
    QString id;
    QString description;
    QString preferredTrigger; // as the portal takes it, "CTRL+SHIFT+r"
};

class GlobalShortcutsPortal : public QObject {
    Q_OBJECT
public:
    static constexpr const char* desktopService = "org.freedesktop.portal.Desktop";

    // service: the portal's bus name; tests point it elsewhere.
    explicit GlobalShortcutsPortal(QString service = QString::fromLatin1(desktopService), QObject* parent = nullptr);
    ~GlobalShortcutsPortal() override;

    // Whether the desktop offers global shortcuts, asked without an event loop (at most timeoutMs).
    bool isAvailable(int timeoutMs = 2000) const;
    // Completes with the ids the desktop bound, or why it bound none.
    QCoro::Task<std::expected<QStringList, QString>> bind(std::vector<PortalShortcut> shortcuts);

signals:
    void activated(const QString& id);

private slots:
    void handleActivated(const QDBusMessage& message);

private:
    void closeSession();

    QString m_service;
    std::unique_ptr<PortalRequester> m_requester;
    QString m_session;
};

// The trigger of a combination as the portal writes it: modifiers in "CTRL", "ALT", "SHIFT", "LOGO"
// joined by "+", then the key's symbol name ("r", "space", "comma"); empty for a key it can't name.
QString portalTrigger(QChar key, bool control, bool alt, bool shift, bool logo);

} // namespace pal
