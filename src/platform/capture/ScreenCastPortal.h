#pragma once
// The desktop's screen-cast portal (org.freedesktop.portal.ScreenCast on the session bus), the only
// way an application may record the screen of a Wayland desktop. The desktop asks the user which
// monitor or window to share in a dialog of its own; a restore token handed back with the grant lets
// a later request share the same source again without asking. A grant comes with a PipeWire
// connection on which the chosen source's stream is read.
//
// Threads: the portal is called from the main thread (its answers come through the main thread's
// event loop). A granted session may be closed from any thread.

#include <QCoroTask>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QVariant;

namespace pal {

class PortalRequester;

struct ScreenCastPortalError {
    enum class Kind {
        missing,   // no portal answers on the session bus, or it has no screen casting
        denied,    // the user turned the request down in the desktop's dialog
        failed,    // the portal or its backend reported an error
        cancelled, // the request was withdrawn before the user answered
    };
    Kind kind = Kind::failed;
    std::string description;
    bool operator==(const ScreenCastPortalError&) const = default;
};

// Bit values of the portal's source types and cursor modes.
enum class ScreenCastSourceType : std::uint32_t { monitor = 1, window = 2, virtualMonitor = 4 };
enum class ScreenCastCursorMode : std::uint32_t { hidden = 1, embedded = 2, metadata = 4 };

struct ScreenCastCapabilities {
    std::uint32_t version = 0;
    std::uint32_t sourceTypes = 0;
    std::uint32_t cursorModes = 0;

    bool offers(ScreenCastSourceType type) const { return (sourceTypes & std::uint32_t(type)) != 0; }
    bool offers(ScreenCastCursorMode mode) const { return (cursorModes & std::uint32_t(mode)) != 0; }
    // Restore tokens came with version 4; older portals ask every time.
    bool remembersSelection() const { return version >= 4; }
};

// One stream of a grant, as the portal describes it.
struct ScreenCastStreamInfo {
    std::uint32_t nodeID = 0;                 // the PipeWire node to read
    std::optional<std::uint32_t> sourceType;  // a ScreenCastSourceType bit
    // Monitors: where the monitor lies in the desktop's layout, in logical pixels.
    std::optional<std::int32_t> x, y;
    std::optional<std::int32_t> width, height;
    bool operator==(const ScreenCastStreamInfo&) const = default;
};

struct ScreenCastRequest {
    ScreenCastSourceType sourceType = ScreenCastSourceType::monitor;
    ScreenCastCursorMode cursorMode = ScreenCastCursorMode::metadata;
    // A token of an earlier grant: the portal shares the same source again without a dialog when it can.
    std::optional<std::string> restoreToken;
    // Ask for a token that outlives this session (kept by the desktop until revoked).
    bool remember = true;
};

// An open screen-cast session: closed on the portal when destroyed (or by close(), from any thread).
class ScreenCastSession {
public:
    ScreenCastSession(std::string service, std::string handle);
    ~ScreenCastSession();
    ScreenCastSession(const ScreenCastSession&) = delete;
    ScreenCastSession& operator=(const ScreenCastSession&) = delete;

    const std::string& handle() const { return m_handle; }
    void close();

private:
    std::string m_service;
    std::string m_handle;
    bool m_closed = false;
};

struct ScreenCastGrant {
    std::vector<ScreenCastStreamInfo> streams;
    std::optional<std::string> restoreToken; // for the next request; none when the portal keeps none
    int pipeWireFd = -1;                     // owned by the grant's taker: close it when done
    std::shared_ptr<ScreenCastSession> session;
};

// Decodes the portal's description of the granted streams, a(ua{sv}); streams it can't read are skipped.
std::vector<ScreenCastStreamInfo> screenCastStreamsFrom(const QVariant& streams);

class ScreenCastPortal {
public:
    static constexpr const char* desktopService = "org.freedesktop.portal.Desktop";

    // service: the bus name of the portal; tests point it elsewhere.
    explicit ScreenCastPortal(std::string service = desktopService);
    ~ScreenCastPortal();
    ScreenCastPortal(const ScreenCastPortal&) = delete;
    ScreenCastPortal& operator=(const ScreenCastPortal&) = delete;

    // What the portal offers, asked without waiting for an event loop (at most timeoutMs).
    std::expected<ScreenCastCapabilities, ScreenCastPortalError> capabilities(int timeoutMs = 5000) const;

    // Opens a session and asks for one source; completes when the user (or the restore token) has
    // answered. The grant's fd belongs to the caller.
    QCoro::Task<std::expected<ScreenCastGrant, ScreenCastPortalError>> start(ScreenCastRequest request);
    // Withdraws a request still waiting for the user: start() then fails with `cancelled`.
    void cancelPending();

private:
    std::string m_service;
    std::unique_ptr<PortalRequester> m_requester;
};

// What to tell a person whose desktop lacks the portal.
inline constexpr const char* screenCastPortalMissingExplanation =
    "Recording on Wayland needs the desktop's screen-sharing portal. Install xdg-desktop-portal with your desktop's "
    "backend (xdg-desktop-portal-gnome, xdg-desktop-portal-kde or xdg-desktop-portal-wlr), then log in again.";

} // namespace pal
