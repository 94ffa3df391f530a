#pragma once
// One call of a desktop portal method that answers later, through a Request object on the bus: the
// portal may first ask the user in a dialog of its own. The answer is awaited on the main thread's
// event loop; a request can be withdrawn while it waits.

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <string>

class QDBusError;

namespace pal {

struct PortalReply {
    enum class Outcome {
        answered,  // results hold the answer
        denied,    // the user said no
        failed,    // the portal or its backend reported an error
        missing,   // no portal, or not this interface
        withdrawn, // withdraw() came first
    };
    Outcome outcome = Outcome::failed;
    QVariantMap results;
    std::string description; // the bus's words for a failed call
};

// Whether a failed call means the portal (or the interface) is not there at all.
bool isPortalMissing(const QDBusError& error);

// The path of the desktop portal's object, where its interfaces are.
inline constexpr const char* portalDesktopPath = "/org/freedesktop/portal/desktop";

class PortalRequester {
public:
    explicit PortalRequester(QString service);
    ~PortalRequester();
    PortalRequester(const PortalRequester&) = delete;
    PortalRequester& operator=(const PortalRequester&) = delete;

    const QString& service() const { return m_service; }

    // Calls `method` of `interface` with the arguments and then the options (a handle token added),
    // and waits for its answer. One request at a time.
    QCoro::Task<PortalReply> request(QString interface, QString method, QList<QVariant> arguments, QVariantMap options);
    // Closes the waiting request (its dialog goes with it); request() then ends as withdrawn.
    void withdraw();

    // A fresh token for a handle or session name, unique in this process.
    static QString nextToken();

private:
    struct Pending;
    QString m_service;
    std::shared_ptr<Pending> m_pending;
};

} // namespace pal
