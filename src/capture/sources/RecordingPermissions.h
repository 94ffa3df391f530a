#pragma once
// The four things a recording may need (screen, microphone, camera, the keys and pointer), whether
// each is possible, and the texts shown for them. On X11 nobody prompts: each status comes from a
// probe of what really works, and a request probes again. Main thread only.

#include "project/EnumRawValue.h"

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <optional>

namespace pal {

enum class PermissionStatus { notDetermined, granted, denied };

enum class PermissionKind { screenRecording, microphone, camera, inputMonitoring };

template <>
struct EnumRawValues<PermissionKind> {
    static constexpr std::array<std::string_view, 4> values{"screenRecording", "microphone", "camera", "inputMonitoring"};
};

inline constexpr std::array<PermissionKind, 4> allPermissionKinds{
    PermissionKind::screenRecording, PermissionKind::microphone, PermissionKind::camera, PermissionKind::inputMonitoring};

QString permissionTitle(PermissionKind kind);
// The symbol drawn in the kind's badge, by the interface kit's symbol names.
QString permissionSymbolName(PermissionKind kind);
QString permissionExplanation(PermissionKind kind);

// What the model asks of the system. A probe answers without prompting; requestAccess may prompt
// where a system has prompts, and answers whether access is now possible.
struct PermissionProbes {
    std::function<bool()> screenRecording;
    std::function<PermissionStatus(PermissionKind)> captureAuthorization; // microphone and camera
    std::function<bool(PermissionKind)> requestAccess; // microphone and camera
    std::function<bool()> inputMonitoring;
    // Why the last probe of a kind said no, when it did; empty otherwise.
    std::function<QString(PermissionKind)> reason;
    // Kinds that no request can grant on this desktop (key presses on Wayland); none when unset.
    std::function<bool(PermissionKind)> unavailable;

    // The probes of this computer: X display, sound server, video devices, input extension.
    static PermissionProbes system();
};

class RecordingPermissions : public QObject {
    Q_OBJECT
public:
    explicit RecordingPermissions(PermissionProbes probes = PermissionProbes::system(), QObject* parent = nullptr);

    PermissionStatus screenRecording() const { return m_statuses[0]; }
    PermissionStatus microphone() const { return m_statuses[1]; }
    PermissionStatus camera() const { return m_statuses[2]; }
    PermissionStatus inputMonitoring() const { return m_statuses[3]; }
    PermissionStatus status(PermissionKind kind) const { return m_statuses[std::size_t(kind)]; }
    // Why a kind is denied, as the probe said; empty when it is not denied or the probe gave no reason.
    QString reason(PermissionKind kind) const;
    // Whether this desktop can never grant the kind, so asking is pointless; reason() says why.
    bool isUnavailable(PermissionKind kind) const;

    // Probes all four again; never prompts.
    void refresh();
    // Probes the microphone and the camera again, whose access here is whether one is connected and
    // can be opened: for when devices come or go. Never prompts.
    void refreshCaptureDevices();
    // Asks for one kind (probes it again here) and updates only that kind.
    void request(PermissionKind kind);

    // Opens the desktop's settings where the kind is managed, when a known settings program is
    // installed; answers whether one was started.
    static bool openSystemSettings(PermissionKind kind);

signals:
    void statusChanged(pal::PermissionKind kind);

private:
    void set(PermissionKind kind, PermissionStatus status);

    PermissionProbes m_probes;
    std::array<PermissionStatus, 4> m_statuses{};
};

} // namespace pal
