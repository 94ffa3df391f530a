#pragma once
// One running program per user: the first launch listens on a local socket in the user's runtime
// folder; a later launch hands its request ("show the main window", or "open this package") to the
// first one and exits.

#include <QObject>
#include <QString>

#include <filesystem>
#include <memory>
#include <optional>

class QLocalServer;

namespace pal {

struct InstanceRequest {
    enum class Kind { show, open };
    Kind kind = Kind::show;
    std::filesystem::path package; // absolute, for open
    bool operator==(const InstanceRequest&) const = default;

    // One line on the socket: "show" or "open <absolute path>"; anything else is refused.
    std::string encode() const;
    static std::optional<InstanceRequest> decode(std::string_view line);
};

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // name: the socket's name in the runtime folder (tests use their own).
    explicit SingleInstance(QString name = QStringLiteral("app.pallastrome"), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the request to a running instance; false when none answered.
    bool forward(const InstanceRequest& request, int timeoutMilliseconds = 2000) const;
    // Becomes the running instance: later launches' requests arrive as requestReceived.
    bool listen();

signals:
    void requestReceived(const pal::InstanceRequest& request);

private:
    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace pal
