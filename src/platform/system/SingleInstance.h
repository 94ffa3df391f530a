#pragma once
// One running program per user and display: the first launch listens on a local socket in the user's
// private runtime folder ($XDG_RUNTIME_DIR, or a folder of the user's own when that is missing or open
// to others), named after the display; a later launch on the same display hands its request ("show
// the main window", or "open this package") to the first one and exits. Nobody else can reach the
// socket, and the running program takes requests only from its own user, one short line each.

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
    // The socket's name for this user's session on $DISPLAY: "app.pallastrome.<display>".
    static QString defaultName();
    // The private folder the sockets live in; empty when no such folder can be had.
    static std::filesystem::path runtimeFolder();

    // name: the socket's name in the runtime folder (tests use their own).
    explicit SingleInstance(QString name = defaultName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Where the socket lies; empty without a runtime folder.
    const std::filesystem::path& socketPath() const { return m_path; }

    // Hands the request to a running instance; false when none answered.
    bool forward(const InstanceRequest& request, int timeoutMilliseconds = 2000) const;
    // Becomes the running instance: later launches' requests arrive as requestReceived.
    bool listen();

signals:
    void requestReceived(const pal::InstanceRequest& request);

private:
    std::filesystem::path m_path;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace pal
